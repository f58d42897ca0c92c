// Reads a simulated device with the npm "onvif" client and prints what it saw as JSON.
//   node onvif_client.js HOST PORT USER PASSWORD
const onvif = require('onvif');

const [host, port, user, password] = process.argv.slice(2);
const done = (result) => {
  console.log(JSON.stringify(result));
  process.exit(0);
};
setTimeout(() => done({ error: 'timed out' }), 20000);

const cam = new onvif.Cam({ hostname: host, port: Number(port), username: user, password, timeout: 5000 }, (err) => {
  if (err) return done({ connected: false, error: 'connect: ' + err.message });
  const out = { connected: true };
  cam.getDeviceInformation((e1, info) => {
    if (e1) return done({ ...out, error: 'GetDeviceInformation: ' + e1.message });
    out.info = info;
    cam.getNetworkInterfaces((e2, interfaces) => {
      if (e2) return done({ ...out, error: 'GetNetworkInterfaces: ' + e2.message });
      const first = Array.isArray(interfaces) ? interfaces[0] : interfaces;
      out.hwAddress = first.info.hwAddress;
      cam.getHostname((e3, hostname) => {
        if (e3) return done({ ...out, error: 'GetHostname: ' + e3.message });
        out.hostname = hostname.name;
        cam.getNetworkProtocols((e4, protocols) => {
          if (e4) return done({ ...out, error: 'GetNetworkProtocols: ' + e4.message });
          out.protocols = protocols.networkProtocols;
          done(out);
        });
      });
    });
  });
});
