# The host may call on a stack aligned to 4 bytes only: every function must
# assume so and realign itself where it keeps SSE data on the stack.
add_compile_options(-march=i686 -mtune=generic -mincoming-stack-boundary=2)
# Only system DLLs at run time: libgcc, libstdc++ and winpthreads go in statically.
add_link_options(-static -static-libgcc -static-libstdc++)
