# The fuzz build: clang for i386, so that the code under test has the plug-in's own word size
# and record layouts (the host-record offsets are asserted on this build too) and links the
# i386 driver manager the main build uses. libFuzzer and the sanitizer runtimes for i386 come
# with clang's runtime package (libclang-rt-14-dev).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
