// The web benchmark's reference: the overview's three queries answered by
// Node's own HTTP server with better-sqlite3, the same JSON and a plain page.
//   node server.js STORE PORT
'use strict';
const http = require('http');
const Database = require('better-sqlite3');

const [store, port] = process.argv.slice(2);
const db = new Database(store, { readonly: true, fileMustExist: true });

// The same query texts as korvane's, prepared once.
const hosts = db.prepare(
  "SELECT name, arch, os, COALESCE(rolle,'-') AS rolle,\n" +
  "\t\tCOALESCE(vpn_ip,'-') AS vpn_ip FROM v_host_inventory");
const vorgaenge = db.prepare(
  "SELECT substr(v.id,1,8) AS id, v.typ, v.dienst, v.status,\n" +
  "\t\tCOALESCE(h.name,'-') AS host, substr(v.erstellt_am,1,16) AS wann\n" +
  "\t\tFROM vorgang v LEFT JOIN host h ON h.id=v.host_id\n" +
  "\t\tWHERE v.geloescht_am IS NULL ORDER BY v.erstellt_am DESC, v.id DESC LIMIT 30");
const secrets = db.prepare(
  "SELECT COALESCE(host,'-') AS host, dienst, secret, speicher,\n" +
  "\t\tCOALESCE(rotiert_am,'-') AS rotiert FROM v_secret_inventory");

// Members in byte order of their names and <, >, &, U+2028, U+2029 escaped,
// as korvane writes them.
const unsafe = /[<>&\u2028\u2029]/g;
const escapes = { '<': '\\u003c', '>': '\\u003e', '&': '\\u0026', '\u2028': '\\u2028', '\u2029': '\\u2029' };
function rowsJson(stmt) {
  const rows = stmt.all();
  const keys = stmt.columns().map((c) => c.name).sort();
  const sorted = rows.map((row) => {
    const out = {};
    for (const k of keys) out[k] = row[k] == null ? '' : String(row[k]);
    return out;
  });
  return JSON.stringify(sorted).replace(unsafe, (c) => escapes[c]) + '\n';
}

const htmlEscapes = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&#34;', "'": '&#39;', '+': '&#43;' };
const esc = (s) => String(s ?? '').replace(/[&<>"'+]/g, (c) => htmlEscapes[c]);
function table(title, labels, rows, cells) {
  let out = `<h2>${title}</h2>\n<table>\n<tr>${labels.map((l) => `<th>${l}</th>`).join('')}</tr>\n`;
  if (rows.length === 0) out += `<tr><td colspan="${labels.length}">(keine)</td></tr>\n`;
  for (const r of rows) out += `<tr>${cells.map((c) => `<td>${esc(r[c])}</td>`).join('')}</tr>\n`;
  return out + '</table>\n';
}
function page() {
  return '<!DOCTYPE html>\n<html lang="de">\n<head><meta charset="utf-8"><title>Korvane Overview</title></head>\n' +
    '<body>\n<main>\n' +
    table('Hosts', ['Host', 'Arch', 'OS', 'Rolle', 'VPN-IP'], hosts.all(),
          ['name', 'arch', 'os', 'rolle', 'vpn_ip']) +
    table('Letzte Vorgänge', ['ID', 'Typ', 'Dienst', 'Status', 'Host', 'Wann'], vorgaenge.all(),
          ['id', 'typ', 'dienst', 'status', 'host', 'wann']) +
    table('Secret-Referenzen', ['Host', 'Dienst', 'Name', 'Speicher', 'Rotiert'], secrets.all(),
          ['host', 'dienst', 'secret', 'speicher', 'rotiert']) +
    '</main>\n</body>\n</html>';
}

const routes = {
  '/api/hosts': () => ['application/json; charset=utf-8', rowsJson(hosts)],
  '/api/vorgaenge': () => ['application/json; charset=utf-8', rowsJson(vorgaenge)],
  '/api/secrets': () => ['application/json; charset=utf-8', rowsJson(secrets)],
  '/': () => ['text/html; charset=utf-8', page()],
};

http.createServer((req, res) => {
  const path = req.url.split('?')[0];
  const route = routes[path];
  if (!route) {
    res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
    res.end('404 page not found\n');
    return;
  }
  const [type, body] = route();
  res.writeHead(200, { 'Content-Type': type, 'Content-Length': Buffer.byteLength(body) });
  res.end(body);
}).listen(Number(port), '127.0.0.1');
