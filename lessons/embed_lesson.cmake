# cmake -DLESSON=lessons/NAME/NAME.toml -DNAME=NAME -DOUT=FILE.cpp -P embed_lesson.cmake
# Writes NAME_lesson(), which reads the lesson from the file's bytes, kept in the program.
file(READ ${LESSON} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR bytes "${length} / 2")
if(bytes EQUAL 0)
  message(FATAL_ERROR "${LESSON} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
# Twenty bytes a line.
string(REGEX REPLACE "((0x..,){20})" "\\1\n    " hex "${hex}")
get_filename_component(file ${LESSON} NAME)
file(WRITE ${OUT}.tmp
"// Made at build time from lessons/${NAME}/${file}.
#include <string_view>

#include \"lesson/lesson_file.h\"
#include \"lessons/${NAME}/${NAME}.h\"

namespace kolvari {

namespace {
const unsigned char file_bytes[${bytes}] = {
    ${hex}};
}  // namespace

const lesson_description& ${NAME}_lesson() {
  static const std::unique_ptr<lesson_file> read = read_built_in_lesson(
      std::string_view(reinterpret_cast<const char*>(file_bytes), sizeof file_bytes), \"${file}\");
  return read->lesson;
}

}  // namespace kolvari
")
file(RENAME ${OUT}.tmp ${OUT})
