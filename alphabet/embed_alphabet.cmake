# cmake -DALPHABET=alphabet/kolvari_alphabet.toml -DOUT=FILE.cpp -P embed_alphabet.cmake
# Writes built_in_alphabet_text(): the file's bytes, kept in the program.
file(READ ${ALPHABET} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR bytes "${length} / 2")
if(bytes EQUAL 0)
  message(FATAL_ERROR "${ALPHABET} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
# Twenty bytes a line.
string(REGEX REPLACE "((0x..,){20})" "\\1\n    " hex "${hex}")
file(WRITE ${OUT}.tmp
"// Made at build time from alphabet/kolvari_alphabet.toml.
#include <string_view>

#include \"alphabet/alphabet_file.h\"

namespace kolvari {

namespace {
const unsigned char file_bytes[${bytes}] = {
    ${hex}};
}  // namespace

std::string_view built_in_alphabet_text() {
  return std::string_view(reinterpret_cast<const char*>(file_bytes), sizeof file_bytes);
}

}  // namespace kolvari
")
file(RENAME ${OUT}.tmp ${OUT})
