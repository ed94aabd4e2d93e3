-- Fills a migrated, empty store with a realistic fleet for the replication
-- benchmark: 120 rows per @unit (the shell parameter; 2000 gives 240,000
-- rows) with umlauts, NULLs, soft-deleted rows and line items, and the texts
-- that the dump must escape: tabs, line breaks, control characters, <b>&,
-- quotes and long comments.
--   sqlite3 -cmd '.parameter set @unit 2000' store.db < replication-data.sql
PRAGMA foreign_keys = ON;
BEGIN;

CREATE TEMP TABLE n AS
  WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 50 * @unit)
  SELECT i FROM c;

-- A change time in 2024 for row i; later local edits are always newer.
CREATE TEMP VIEW t AS
  SELECT i, printf('2024-%02d-%02d %02d:%02d:%02d', 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                   (i * 7) % 60) AS ts
  FROM n;

-- A comment of about 1,100 bytes, as an administrator pastes a log excerpt.
CREATE TEMP TABLE long_text AS
  SELECT replace(hex(zeroblob(20)), '00',
                 'Lüfter getauscht, <b>Temperatur</b> & Last geprüft;' || char(9) ||
                 'Ölstand "ok"' || char(10)) AS text;

INSERT INTO hersteller (name, kommentar, erstellt_am, geaendert_am, geloescht_am)
  SELECT 'Hersteller Müller & Söhne ' || i, CASE WHEN i % 3 = 0 THEN NULL ELSE 'Größe <' || i || '>' END,
         ts, ts, CASE WHEN i % 25 = 0 THEN ts END
  FROM t WHERE i <= @unit;
INSERT INTO lieferant (name, kommentar, erstellt_am, geaendert_am, geloescht_am)
  SELECT 'Lieferant Köln ' || i, CASE WHEN i % 2 = 0 THEN 'liefert "schnell"' END, ts, ts,
         CASE WHEN i % 30 = 0 THEN ts END
  FROM t WHERE i <= @unit;
INSERT INTO verkaeufer (name, kommentar, erstellt_am, geaendert_am, geloescht_am)
  SELECT 'Verkäufer ' || i, NULL, ts, ts, CASE WHEN i % 40 = 0 THEN ts END
  FROM t WHERE i <= @unit;
-- Host names with umlauts, a third of the roles NULL, every 50th host
-- retired; comments with <b>&, line breaks, now and then a long one.
INSERT INTO host (name, arch, os, rolle, vpn_ip, public_ip, kommentar, erstellt_am, geaendert_am,
                  geloescht_am)
  SELECT CASE i % 4 WHEN 0 THEN 'größenwahn-' WHEN 1 THEN 'köln-süd-' WHEN 2 THEN 'müll-'
                    ELSE 'host-' END || i,
         CASE i % 3 WHEN 0 THEN 'amd64' WHEN 1 THEN 'arm64' ELSE 'aarch64' END,
         'Debian 12', CASE WHEN i % 3 = 0 THEN NULL ELSE 'web' END,
         printf('10.%d.%d.%d', i / 65536, (i / 256) % 256, i % 256),
         CASE WHEN i % 5 = 0 THEN printf('203.0.%d.%d', (i / 256) % 256, i % 256) END,
         CASE WHEN i % 97 = 0 THEN (SELECT text FROM long_text)
              WHEN i % 7 = 0 THEN '<b>Rack Süd</b> & Höhe 3' || char(10) || 'Tür "B"'
              WHEN i % 7 = 1 THEN 'neu' || char(9) || 'gestartet' END,
         ts, ts, CASE WHEN i % 50 = 0 THEN ts END
  FROM t WHERE i <= 5 * @unit;
INSERT INTO deploy (aktion, beschreibung, erstellt_am, geaendert_am, geloescht_am)
  SELECT 'neustart-' || i, CASE WHEN i % 2 = 0 THEN 'Dienst neu starten & prüfen' END, ts, ts,
         CASE WHEN i % 60 = 0 THEN ts END
  FROM t WHERE i <= 2 * @unit;
INSERT INTO artikel (dienst, version, art, hersteller_id, lieferant_id, lizenz_typ, gueltig_bis,
                     kommentar, erstellt_am, geaendert_am, geloescht_am)
  SELECT 'dienst-' || (i % 500), '1.' || (i % 40) || '.' || (i % 7), 'software',
         (SELECT id FROM hersteller WHERE rowid = 1 + i % @unit),
         CASE WHEN i % 3 = 0 THEN NULL ELSE (SELECT id FROM lieferant WHERE rowid = 1 + i % @unit) END,
         CASE WHEN i % 2 = 0 THEN 'GPL' END, CASE WHEN i % 5 = 0 THEN '2027-12-31' END,
         CASE WHEN i % 9 = 0 THEN 'Lizenz für Übergabe <b>&</b>' END, ts, ts,
         CASE WHEN i % 45 = 0 THEN ts END
  FROM t WHERE i <= 10 * @unit;
INSERT INTO lager (artikel_id, speicher_art, daten, verweis, hash, groesse, erfasst_am,
                   geaendert_am, geloescht_am)
  SELECT (SELECT id FROM artikel WHERE rowid = 1 + i % (10 * @unit)), 'datei',
         CASE WHEN i % 4 = 0 THEN randomblob(64) END,
         CASE WHEN i % 4 = 0 THEN NULL ELSE '/srv/lager/' || i || '.tar' END,
         lower(hex(randomblob(20))),
         CASE WHEN i % 10 = 0 THEN NULL WHEN i % 10 = 1 THEN 9007199254740993 + i
              ELSE i * 4096 END,
         ts, ts, CASE WHEN i % 35 = 0 THEN ts END
  FROM t WHERE i <= 10 * @unit;
INSERT INTO vorgang (typ, dienst, admin, von_artikel_id, nach_artikel_id, status, verkaeufer_id,
                     host_id, erstellt_am, geaendert_am, geloescht_am)
  SELECT CASE i % 4 WHEN 0 THEN 'install' WHEN 1 THEN 'update' WHEN 2 THEN 'reconfig'
                    ELSE 'rechnung' END,
         'dienst-' || (i % 500), CASE WHEN i % 2 = 0 THEN 'jürgen' ELSE 'anna' END,
         CASE WHEN i % 4 = 1 THEN (SELECT id FROM artikel WHERE rowid = 1 + i % (10 * @unit)) END,
         (SELECT id FROM artikel WHERE rowid = 1 + (i + 1) % (10 * @unit)),
         CASE i % 3 WHEN 0 THEN 'laufend' WHEN 1 THEN 'erfolg' ELSE 'fehler' END,
         CASE WHEN i % 4 = 3 THEN (SELECT id FROM verkaeufer WHERE rowid = 1 + i % @unit) END,
         (SELECT id FROM host WHERE rowid = 1 + i % (5 * @unit)), ts, ts,
         CASE WHEN i % 80 = 0 THEN ts END
  FROM t WHERE i <= 30 * @unit;
-- Item texts with tabs; results with line breaks and, now and then, control
-- characters (escape, backspace, form feed, carriage return) from a pasted
-- terminal log.
INSERT INTO vorgang_position (vorgang_id, reihenfolge, art, artikel_id, inhalt, bedingung, status,
                              ergebnis, hash, aktion_id, geaendert_am, geloescht_am)
  SELECT (SELECT id FROM vorgang WHERE rowid = 1 + i % (30 * @unit)), 1 + i / (30 * @unit),
         CASE WHEN i % 2 = 0 THEN 'material' ELSE 'dienstleistung' END,
         CASE WHEN i % 2 = 0 THEN (SELECT id FROM artikel WHERE rowid = 1 + i % (10 * @unit)) END,
         'Paket aktualisiert' || char(9) || 'Prüfsumme geprüft (' || i || ')',
         CASE WHEN i % 6 = 0 THEN 'nur wenn "aktiv" & erreichbar' END,
         CASE WHEN i % 3 = 0 THEN 'offen' ELSE 'ok' END,
         CASE WHEN i % 3 = 0 THEN NULL
              WHEN i % 17 = 1 THEN 'apt: ' || char(27) || '[32mok' || char(27) || '[0m' ||
                                   char(13, 8, 12) || 'fertig'
              ELSE 'läuft' || char(10) || 'Dienst grün' END,
         CASE WHEN i % 2 = 1 THEN lower(hex(randomblob(16))) END,
         CASE WHEN i % 8 = 0 THEN (SELECT id FROM deploy WHERE rowid = 1 + i % (2 * @unit)) END,
         ts, CASE WHEN i % 70 = 0 THEN ts END
  FROM t WHERE i <= 50 * @unit;
INSERT INTO secret_ref (host_id, dienst, name, zweck, speicher, rotiert_am, kommentar, erstellt_am,
                        geaendert_am, geloescht_am)
  SELECT CASE WHEN i % 10 = 0 THEN NULL ELSE (SELECT id FROM host WHERE rowid = 1 + i % (5 * @unit)) END,
         'dienst-' || (i % 500), 'schlüssel-' || i, CASE WHEN i % 2 = 0 THEN 'TLS' END,
         'vault:kv/fleet/' || i, CASE WHEN i % 3 = 0 THEN ts END, NULL, ts, ts,
         CASE WHEN i % 55 = 0 THEN ts END
  FROM t WHERE i <= 10 * @unit;

COMMIT;
