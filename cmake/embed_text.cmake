# cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -P embed_text.cmake
# Writes the bytes of INPUT as a C++ array `extern const char SYMBOL[]`
# (NUL-terminated) and `extern const unsigned SYMBOL_size`.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}\nextern const char ${SYMBOL}[] = {${bytes}0};\nextern const unsigned ${SYMBOL}_size = ${size};\n")
