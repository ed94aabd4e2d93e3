#!/usr/bin/env bash
# Makes a store that looks like a real fleet's, of a chosen size, fast: the
# schema comes from korvane itself, the rows from one SQL script in sqlite3.
#   bench/lib/make_store.sh KORVANE STORE HOSTS VORGAENGE [POSITIONEN_JE_VORGANG] [SECRETS]
# Ids are random, times spread over two years, 2% of hosts, operations and
# secret references soft-deleted; a few texts hold umlauts, <, > and &.
set -euo pipefail
korvane=$1 store=$2 hosts=$3 vorgaenge=$4 per=${5:-3} secrets=${6:-$3}
rm -f "$store" "$store-wal" "$store-shm"
KORVANE_DB=$store "$korvane" init >/dev/null

sqlite3 "$store" <<SQL
PRAGMA foreign_keys = ON;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)
INSERT INTO hersteller (name, kommentar, erstellt_am, geaendert_am)
SELECT printf('Hersteller %02d', i), CASE WHEN i % 3 = 0 THEN 'Gehäuse & Boards' END,
       datetime('2024-01-01', printf('+%d hours', i)), datetime('2024-01-01', printf('+%d hours', i))
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)
INSERT INTO lieferant (name, kommentar, erstellt_am, geaendert_am)
SELECT printf('Lieferant %02d', i), CASE WHEN i % 4 = 0 THEN 'liefert <48h>' END,
       datetime('2024-01-01', printf('+%d hours', i)), datetime('2024-01-01', printf('+%d hours', i))
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
INSERT INTO verkaeufer (name, kommentar, erstellt_am, geaendert_am)
SELECT printf('verkaeufer-%02d', i), NULL,
       datetime('2024-01-01', printf('+%d hours', i)), datetime('2024-01-01', printf('+%d hours', i))
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
INSERT INTO deploy (aktion, beschreibung, erstellt_am, geaendert_am)
SELECT printf('rollout-%02d', i), 'ansible-playbook site.yml --limit web',
       datetime('2024-01-01', printf('+%d hours', i)), datetime('2024-01-01', printf('+%d hours', i))
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
INSERT INTO artikel (dienst, version, art, hersteller_id, lieferant_id, lizenz_typ, gueltig_bis,
                     erstellt_am, geaendert_am)
SELECT CASE i % 4 WHEN 0 THEN 'nginx' WHEN 1 THEN 'postgres' WHEN 2 THEN 'redis' ELSE 'haproxy' END,
       printf('%d.%d.%d', 1 + i % 3, i % 20, i % 7), CASE WHEN i % 5 = 0 THEN 'lizenz' ELSE 'paket' END,
       (SELECT id FROM hersteller WHERE rowid = 1 + i % 20), (SELECT id FROM lieferant WHERE rowid = 1 + i % 20),
       CASE WHEN i % 5 = 0 THEN 'subscription' END, CASE WHEN i % 5 = 0 THEN '2027-12-31' END,
       datetime('2024-02-01', printf('+%d hours', i)), datetime('2024-02-01', printf('+%d hours', i))
FROM n;
INSERT INTO lager (artikel_id, speicher_art, daten, verweis, hash, groesse, erfasst_am, geaendert_am)
SELECT id, 'datei', randomblob(64), printf('/srv/pakete/%s-%s.deb', dienst, version),
       'sha256:' || lower(hex(randomblob(16))), 1024 * (rowid + 17), erstellt_am, geaendert_am
FROM artikel;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $hosts)
INSERT INTO host (name, arch, os, rolle, vpn_ip, public_ip, kommentar,
                  erstellt_am, geaendert_am, geloescht_am)
SELECT printf('%s-%06d', CASE i % 5 WHEN 0 THEN 'web' WHEN 1 THEN 'db' WHEN 2 THEN 'cache'
                                    WHEN 3 THEN 'build' ELSE 'edge' END, (i * 7919) % 1000003),
       CASE i % 3 WHEN 0 THEN 'amd64' WHEN 1 THEN 'arm64' ELSE 'aarch64' END,
       CASE i % 4 WHEN 0 THEN 'debian12' WHEN 1 THEN 'debian11' WHEN 2 THEN 'ubuntu24.04' ELSE 'almalinux9' END,
       CASE i % 6 WHEN 0 THEN NULL WHEN 1 THEN 'web' WHEN 2 THEN 'datenbank' WHEN 3 THEN 'cache'
                  WHEN 4 THEN 'ci-runner' ELSE 'loadbalancer' END,
       CASE WHEN i % 9 = 0 THEN NULL ELSE printf('10.8.%d.%d', i / 250 % 250, 1 + i % 250) END,
       CASE WHEN i % 3 = 0 THEN printf('203.0.%d.%d', i / 250 % 250, 1 + i % 250) END,
       CASE WHEN i % 11 = 0 THEN 'RAM getauscht <64 GB> & Lüfter geprüft' END,
       datetime('2023-01-01', printf('+%d seconds', i * 613 % 63072000)),
       datetime('2023-01-01', printf('+%d seconds', i * 613 % 63072000 + 3600)),
       CASE WHEN i % 50 = 0 THEN datetime('2025-01-01', printf('+%d seconds', i)) END
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $secrets)
INSERT INTO secret_ref (host_id, dienst, name, zweck, speicher, rotiert_am, erstellt_am, geaendert_am,
                        geloescht_am)
SELECT CASE WHEN i % 10 = 0 THEN NULL ELSE (SELECT id FROM host WHERE rowid = 1 + i % $hosts) END,
       CASE i % 3 WHEN 0 THEN 'postgres' WHEN 1 THEN 'smtp' ELSE 'ssh' END,
       printf('zugang-%d', i), CASE WHEN i % 2 = 0 THEN 'Login der App' END,
       printf('vault:kv/fleet/%d', i), CASE WHEN i % 4 = 0 THEN datetime('2025-06-01', printf('+%d minutes', i)) END,
       datetime('2023-06-01', printf('+%d seconds', i * 331 % 63072000)),
       datetime('2023-06-01', printf('+%d seconds', i * 331 % 63072000 + 60)),
       CASE WHEN i % 50 = 7 THEN datetime('2025-02-01', printf('+%d seconds', i)) END
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $vorgaenge)
INSERT INTO vorgang (typ, dienst, admin, status, host_id, verkaeufer_id, erstellt_am, geaendert_am,
                     geloescht_am)
SELECT CASE i % 4 WHEN 0 THEN 'install' WHEN 1 THEN 'update' WHEN 2 THEN 'reconfig' ELSE 'rechnung' END,
       CASE i % 3 WHEN 0 THEN 'nginx' WHEN 1 THEN 'postgres' ELSE 'redis' END,
       CASE i % 2 WHEN 0 THEN 'jo' ELSE 'mara' END,
       CASE i % 5 WHEN 0 THEN 'fehler' WHEN 1 THEN 'laufend' ELSE 'erfolg' END,
       CASE WHEN i % 8 = 0 THEN NULL ELSE (SELECT id FROM host WHERE rowid = 1 + i * 13 % $hosts) END,
       CASE WHEN i % 4 = 3 THEN (SELECT id FROM verkaeufer WHERE rowid = 1 + i % 10) END,
       datetime('2023-01-01', printf('+%d seconds', i * 6007 % 63072000)),
       datetime('2023-01-01', printf('+%d seconds', i * 6007 % 63072000 + 120)),
       CASE WHEN i % 50 = 3 THEN datetime('2025-03-01', printf('+%d seconds', i)) END
FROM n;

WITH RECURSIVE k(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM k WHERE j < $per)
INSERT INTO vorgang_position (vorgang_id, reihenfolge, art, inhalt, status, hash, geaendert_am)
SELECT v.id, k.j, CASE WHEN k.j % 2 = 1 THEN 'material' ELSE 'dienstleistung' END,
       CASE WHEN k.j % 2 = 1 THEN printf('%s %d.%d.%d -> %d.%d.%d', v.dienst, 1, v.rowid % 20, k.j, 1, v.rowid % 20 + 1, 0)
            ELSE 'Konfiguration geprüft, Dienst neu geladen' END,
       CASE WHEN v.status = 'erfolg' OR k.j = 1 THEN 'ok' ELSE 'offen' END,
       CASE WHEN k.j % 2 = 1 THEN 'sha256:' || lower(hex(randomblob(8))) END,
       v.geaendert_am
FROM vorgang v CROSS JOIN k;
COMMIT;
.output /dev/null
PRAGMA wal_checkpoint(TRUNCATE);
SQL
