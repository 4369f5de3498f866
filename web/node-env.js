// The headless program under Node sees the machine's environment, as it does on the desktop
// (VELLORA_RESOURCES, XDG_DATA_HOME, HOME).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
