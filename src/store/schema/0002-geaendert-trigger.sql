-- Local updates that leave geaendert_am as it was get the current time; an
-- update that writes another change time (a merge) keeps the time it wrote.
-- Recursive triggers stay off, so a trigger's own UPDATE does not fire it again.

CREATE TRIGGER IF NOT EXISTS hersteller_geaendert
AFTER UPDATE ON hersteller FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE hersteller SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS lieferant_geaendert
AFTER UPDATE ON lieferant FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE lieferant SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS verkaeufer_geaendert
AFTER UPDATE ON verkaeufer FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE verkaeufer SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS host_geaendert
AFTER UPDATE ON host FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE host SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS deploy_geaendert
AFTER UPDATE ON deploy FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE deploy SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS artikel_geaendert
AFTER UPDATE ON artikel FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE artikel SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS lager_geaendert
AFTER UPDATE ON lager FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE lager SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS vorgang_geaendert
AFTER UPDATE ON vorgang FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE vorgang SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS vorgang_position_geaendert
AFTER UPDATE ON vorgang_position FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE vorgang_position SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS secret_ref_geaendert
AFTER UPDATE ON secret_ref FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE secret_ref SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;
