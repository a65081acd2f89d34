# Writes a C++ source that holds a file's bytes:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=kName -DNAMESPACE=ns -P embed_bytes.cmake
# gives `ns::kName` (const unsigned char[]) and `ns::kNameSize` (std::size_t).
file(READ "${INPUT}" _hex HEX)
string(LENGTH "${_hex}" _digits)
math(EXPR _size "${_digits} / 2")
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" _bytes "${_bytes}")
# The source names its input by file name alone: the same bytes from any
# checkout, so the compiler cache finds it without preprocessing it again.
get_filename_component(_input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
"// Generated from ${_input_name}; do not edit.\n"
"#include <cstddef>\n\n"
"namespace ${NAMESPACE} {\n"
"extern const unsigned char ${NAME}[];\n"
"extern const std::size_t ${NAME}Size;\n"
"const unsigned char ${NAME}[] = {\n${_bytes}\n};\n"
"const std::size_t ${NAME}Size = ${_size};\n"
"} // namespace ${NAMESPACE}\n")
