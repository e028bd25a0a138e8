# Linux x86-64 with the native g++, tested under QEMU user mode on the processor model
# QEMU_CPU (a cache variable: Haswell, Nehalem, ...), so that the run-time choice of the
# reading kernels meets processors that this machine is not.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-x86_64 -cpu ${QEMU_CPU})
