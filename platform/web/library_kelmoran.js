// The program's calls into the page (index.html's kelmoranPage), linked into
// kelmoran.js. Heap memory is handed over as views, valid only during the call.
mergeInto(LibraryManager.library, {
  kelmoran_sleep: function (milliseconds) {
    Asyncify.handleSleep(function (wakeUp) {
      kelmoranPage.sleep(milliseconds, wakeUp);
    });
  },
  kelmoran_local_microseconds: function () {
    return kelmoranPage.localMicroseconds();
  },
  kelmoran_monotonic_microseconds: function () {
    return performance.now() * 1000;
  },
  kelmoran_request_frame: function () {
    kelmoranPage.requestFrame();
  },
  kelmoran_canvas_width: function () {
    return kelmoranPage.canvas.width;
  },
  kelmoran_canvas_height: function () {
    return kelmoranPage.canvas.height;
  },
  kelmoran_put: function (picture, canvasWidth, canvasHeight, x, y, width, height) {
    kelmoranPage.put(HEAPU8, picture, canvasWidth, canvasHeight, x, y, width, height);
  },
  kelmoran_audio_live: function () {
    return kelmoranPage.audioLive() ? 1 : 0;
  },
  kelmoran_sound_wanted: function () {
    kelmoranPage.soundWanted();
  },
  kelmoran_hidden: function () {
    return kelmoranPage.paused() ? 1 : 0;
  },
  kelmoran_show_paused: function (paused) {
    kelmoranPage.showPaused(paused !== 0);
  },
  kelmoran_output: function (bytes, count) {
    kelmoranPage.output(HEAPU8.slice(bytes, bytes + count));
  },
  kelmoran_ended: function () {
    kelmoranPage.ended();
  },
  kelmoran_playing: function (playing) {
    kelmoranPage.playing(playing !== 0);
  },
  kelmoran_line_entry: function (waiting) {
    kelmoranPage.lineEntry(waiting !== 0);
  },
  kelmoran_program_ended: function (status) {
    kelmoranPage.programEnded(status);
  },
  // A file's flush (but for the program's notes of its recordings' moves) is
  // where the player's files go to the browser's storage, all in one
  // transaction: a refused write leaves the stored ones as they were, and the
  // program sees the refusal as the flush's error.
  fd_sync__sig: "ii",
  fd_sync: function (fd) {
    if (!kelmoranPage.keepsFiles() || !kelmoranPage.storesAtSync(fd)) return 0;
    return Asyncify.handleSleep(function (wakeUp) {
      kelmoranPage.persist().then(function () {
        wakeUp(0);
      }, function (error) {
        wakeUp(error && error.name === "QuotaExceededError" ? {{{ cDefine('EDQUOT') }}}
                                                            : {{{ cDefine('EIO') }}});
      });
    });
  },
});
