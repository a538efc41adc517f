// The least a wasm page can do to show a picture from a worker: the floor the suite's page is
// measured against (bench/web_bench.js). One 320 x 200 picture, drawn and handed to the page.
#include <emscripten.h>
#include <stdint.h>

EM_JS(void, present, (const uint8_t* rgba, int w, int h), {
  postMessage(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4).slice());
});

static uint8_t pixels[320 * 200 * 4];

int main(void) {
  for (int i = 0; i < 320 * 200; ++i) {
    pixels[i * 4 + 0] = (uint8_t)(i % 320 < 160 ? 255 : 0);
    pixels[i * 4 + 1] = (uint8_t)(i / 320 < 100 ? 255 : 0);
    pixels[i * 4 + 2] = 85;
    pixels[i * 4 + 3] = 255;
  }
  present(pixels, 320, 200);
  return 0;
}
