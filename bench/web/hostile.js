// Hostile clients for the benchmark's memory figures (bench/lib/web_limits.sh):
//   node hostile.js flood PORT CLIENTS SECONDS   header lines as fast as they go,
//                                                 connecting again when cut off
//   node hostile.js idle PORT CLIENTS SECONDS    connections that send nothing
// Prints "ready" once all clients are connected, and ends after SECONDS.
'use strict';
const net = require('net');
const [mode, port, clients, seconds] = [process.argv[2], +process.argv[3], +process.argv[4], +process.argv[5]];
const start = 'GET /api/hosts HTTP/1.1\r\nHost: x\r\n';
const lines = Buffer.from(('X-Flood: ' + 'a'.repeat(60) + '\r\n').repeat(240));
const sockets = new Set();
let stopping = false;
let connected = 0;

function flood(socket) {
  while (!stopping && socket.write(lines)) {}
}

function open() {
  if (stopping) return;
  const socket = net.connect(port, '127.0.0.1');
  sockets.add(socket);
  socket.on('connect', () => {
    if (++connected === clients) console.log('ready');
    if (mode === 'flood') {
      socket.write(start);
      flood(socket);
    }
  });
  socket.on('drain', () => flood(socket));
  socket.on('data', () => {});
  socket.on('error', () => {});
  socket.on('close', () => {
    sockets.delete(socket);
    if (mode === 'flood') setImmediate(open);
  });
}

for (let i = 0; i < clients; i++) open();
setTimeout(() => {
  stopping = true;
  for (const socket of sockets) socket.destroy();
  process.exit(0);
}, seconds * 1000);
