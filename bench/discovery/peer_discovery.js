// The peer client's WS-Discovery search (npm "onvif"), timed for scripts/perf:
//   node peer_discovery.js TIMEOUT_MS
// Probes the WS-Discovery group once, as the package does, and prints one JSON line:
// devices found, the Unix ms of the probe and of the last new device.
const onvif = require('onvif');

const timeout = Number(process.argv[2] || 5000);
const started = Date.now();
let last = 0;
let found = 0;
onvif.Discovery.on('device', () => {
  found += 1;
  last = Date.now();
});
onvif.Discovery.on('error', () => {});  // replies it cannot read; counted by their absence
onvif.Discovery.probe({ timeout, resolve: false }, () => {
  console.log(JSON.stringify({ found, started_unix_ms: started, last_device_unix_ms: last }));
  process.exit(0);
});
