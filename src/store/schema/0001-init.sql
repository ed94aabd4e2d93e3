-- The tables, the two partial unique indexes and the two views of a store.
-- Every row has a random text id, its own change time and a deletion mark:
-- rows are never removed, so deletion travels as a changed row.

CREATE TABLE IF NOT EXISTS hersteller (
    id           TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    name         TEXT NOT NULL,
    kommentar    TEXT,
    erstellt_am  TEXT NOT NULL DEFAULT (datetime('now')),
    geaendert_am TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am TEXT
);

CREATE TABLE IF NOT EXISTS lieferant (
    id           TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    name         TEXT NOT NULL,
    kommentar    TEXT,
    erstellt_am  TEXT NOT NULL DEFAULT (datetime('now')),
    geaendert_am TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am TEXT
);

CREATE TABLE IF NOT EXISTS verkaeufer (
    id           TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    name         TEXT NOT NULL,
    kommentar    TEXT,
    erstellt_am  TEXT NOT NULL DEFAULT (datetime('now')),
    geaendert_am TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am TEXT
);

CREATE TABLE IF NOT EXISTS host (
    id           TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    name         TEXT NOT NULL,
    arch         TEXT NOT NULL,
    os           TEXT NOT NULL,
    rolle        TEXT,
    vpn_ip       TEXT,
    public_ip    TEXT,
    kommentar    TEXT,
    erstellt_am  TEXT NOT NULL DEFAULT (datetime('now')),
    geaendert_am TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am TEXT
);

-- Only live hosts must have distinct names.
CREATE UNIQUE INDEX IF NOT EXISTS host_name_aktiv_uniq ON host (name) WHERE geloescht_am IS NULL;

CREATE TABLE IF NOT EXISTS deploy (
    id           TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    aktion       TEXT NOT NULL,
    beschreibung TEXT,
    erstellt_am  TEXT NOT NULL DEFAULT (datetime('now')),
    geaendert_am TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am TEXT
);

CREATE TABLE IF NOT EXISTS artikel (
    id            TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    dienst        TEXT NOT NULL,
    version       TEXT NOT NULL,
    art           TEXT NOT NULL,
    hersteller_id TEXT REFERENCES hersteller(id),
    lieferant_id  TEXT REFERENCES lieferant(id),
    lizenz_typ    TEXT,
    gueltig_bis   TEXT,
    kommentar     TEXT,
    erstellt_am   TEXT NOT NULL DEFAULT (datetime('now')),
    geaendert_am  TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am  TEXT
);

CREATE TABLE IF NOT EXISTS lager (
    id           TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    artikel_id   TEXT NOT NULL REFERENCES artikel(id),
    speicher_art TEXT NOT NULL,
    daten        BLOB,
    verweis      TEXT,
    hash         TEXT NOT NULL,
    groesse      INTEGER,
    erfasst_am   TEXT NOT NULL DEFAULT (datetime('now')),
    geaendert_am TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am TEXT
);

CREATE TABLE IF NOT EXISTS vorgang (
    id              TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    typ             TEXT NOT NULL,
    dienst          TEXT NOT NULL,
    admin           TEXT NOT NULL,
    von_artikel_id  TEXT REFERENCES artikel(id),
    nach_artikel_id TEXT REFERENCES artikel(id),
    status          TEXT NOT NULL DEFAULT 'laufend',
    verkaeufer_id   TEXT REFERENCES verkaeufer(id),
    host_id         TEXT REFERENCES host(id),
    erstellt_am     TEXT NOT NULL DEFAULT (datetime('now')),
    geaendert_am    TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am    TEXT
);

CREATE TABLE IF NOT EXISTS vorgang_position (
    id           TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    vorgang_id   TEXT NOT NULL REFERENCES vorgang(id),
    reihenfolge  INTEGER NOT NULL,
    art          TEXT NOT NULL,
    artikel_id   TEXT REFERENCES artikel(id),
    inhalt       TEXT NOT NULL,
    bedingung    TEXT,
    status       TEXT NOT NULL DEFAULT 'offen',
    ergebnis     TEXT,
    hash         TEXT,
    aktion_id    TEXT REFERENCES deploy(id),
    geaendert_am TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am TEXT
);

-- A reference to a secret: its name and where its value lies, never the value.
CREATE TABLE IF NOT EXISTS secret_ref (
    id           TEXT PRIMARY KEY DEFAULT (lower(hex(randomblob(16)))),
    host_id      TEXT REFERENCES host(id),
    dienst       TEXT NOT NULL,
    name         TEXT NOT NULL,
    zweck        TEXT,
    speicher     TEXT NOT NULL,
    rotiert_am   TEXT,
    kommentar    TEXT,
    erstellt_am  TEXT NOT NULL DEFAULT (datetime('now')),
    geaendert_am TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am TEXT
);

-- NULL host ids count as distinct, so references without a host never clash.
CREATE UNIQUE INDEX IF NOT EXISTS secret_ref_aktiv_uniq ON secret_ref (host_id, dienst, name)
    WHERE geloescht_am IS NULL;

DROP VIEW IF EXISTS v_host_inventory;
CREATE VIEW v_host_inventory AS
    SELECT id, name, arch, os, rolle, vpn_ip, public_ip, kommentar
    FROM host
    WHERE geloescht_am IS NULL
    ORDER BY name;

-- The host's own deletion mark is not looked at: a reference keeps showing
-- the name of a host that was deleted after it.
DROP VIEW IF EXISTS v_secret_inventory;
CREATE VIEW v_secret_inventory AS
    SELECT s.id AS id, h.name AS host, s.dienst AS dienst, s.name AS secret,
           s.zweck AS zweck, s.speicher AS speicher, s.rotiert_am AS rotiert_am,
           s.kommentar AS kommentar
    FROM secret_ref s
    LEFT JOIN host h ON h.id = s.host_id
    WHERE s.geloescht_am IS NULL
    ORDER BY h.name, s.dienst, s.name;
