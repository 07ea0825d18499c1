// Riddlehall game page, the tones for success, failure, hints and victory, made in the browser's
// audio system.

(function () {
  "use strict";

  const P = PLAY;

  const SOUNDS = {
    success: { notes: [523, 659, 784, 1046], wave: "sine", len: 0.5, gap: 0.09, level: 0.15 },
    failure: { notes: [180, 140], wave: "square", len: 0.25, gap: 0.12, level: 0.07 },
    victory: { notes: [523, 659, 784, 1046, 784, 1046, 1318], wave: "triangle", len: 0.6, gap: 0.13, level: 0.14 },
    hint: { notes: [880, 1175], wave: "sine", len: 0.3, gap: 0.08, level: 0.08 },
  };
  let audio = null;
  let soundOn = true;

  function play(name) {
    if (!soundOn) return;
    try {
      if (!audio) {
        const AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return;
        audio = new AC();
      }
      if (audio.state === "suspended") {
        const p = audio.resume();
        if (p && p.catch) p.catch(() => {});
      }
      const s = SOUNDS[name];
      const start = audio.currentTime + 0.01;
      s.notes.forEach((hz, i) => {
        const t = start + i * s.gap;
        const osc = audio.createOscillator();
        const vol = audio.createGain();
        osc.type = s.wave;
        osc.frequency.setValueAtTime(hz, t);
        vol.gain.setValueAtTime(0, t);
        vol.gain.linearRampToValueAtTime(s.level, t + 0.02);
        vol.gain.exponentialRampToValueAtTime(0.001, t + s.len);
        osc.connect(vol);
        vol.connect(audio.destination);
        osc.start(t);
        osc.stop(t + s.len + 0.05);
      });
    } catch (e) {
      // no sound on this machine
    }
  }

  // Switches every sound off or on; answers whether they are on now (the choice is not kept).
  function switchSound() {
    soundOn = !soundOn;
    return soundOn;
  }

  Object.assign(P, { play, switchSound });
})();
