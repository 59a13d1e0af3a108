// The speaker's samples on the audio thread: the page renders them in chunks
// and sends each through the port; a chunk played goes back to the page to be
// filled again, so the page renders as fast as the samples are played and
// no faster. A chunk late plays as silence.
class SpeakerProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.at = 0;  // the samples of the first chunk already played
    this.port.onmessage = (event) => this.chunks.push(event.data);
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let filled = 0;
    while (filled < out.length && this.chunks.length > 0) {
      const chunk = this.chunks[0];
      const count = Math.min(out.length - filled, chunk.length - this.at);
      out.set(chunk.subarray(this.at, this.at + count), filled);
      filled += count;
      this.at += count;
      if (this.at === chunk.length) {
        this.chunks.shift();
        this.at = 0;
        this.port.postMessage(chunk, [chunk.buffer]);
      }
    }
    out.fill(0, filled);
    return true;
  }
}

registerProcessor("kelmoran-speaker", SpeakerProcessor);
