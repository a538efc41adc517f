// A share link's lesson: its text deflated (raw) and in base64url, after "#lesson=". The
// suite's page reads and offers them and the studio makes them: both go through here, so a
// link the studio makes is one the suite reads.
const kolvari_link = (() => {
  const to_base64url = (bytes) => {
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  };
  const from_base64url = (text) => {
    const s = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
    return Uint8Array.from(s, (c) => c.charCodeAt(0));
  };
  // A stream's bytes, at most `most` of them: a link cannot unpack into more than a lesson.
  async function read_all(stream, most) {
    const reader = stream.getReader();
    const parts = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > most) {
        reader.cancel().catch(() => {});
        throw new Error("it unpacks to more than a lesson file may hold (1 MB)");
      }
      parts.push(value);
    }
    const out = new Uint8Array(total);
    let at = 0;
    for (const p of parts) { out.set(p, at); at += p.length; }
    return out;
  }
  return {
    key: "#lesson=",
    // The text as a link's data.
    pack: async (text) =>
      to_base64url(await read_all(new Blob([text]).stream().pipeThrough(new CompressionStream("deflate-raw")),
                                  Infinity)),
    // A link's data as the lesson's bytes, at most `most`; throws when it unpacks to more, and
    // a TypeError when it is no deflated text.
    unpack: (data, most) =>
      read_all(new Blob([from_base64url(data)]).stream().pipeThrough(new DecompressionStream("deflate-raw")), most),
  };
})();
