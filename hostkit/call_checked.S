# Calls an entry the way a host built by another compiler may: arguments
# pushed right to left at a chosen stack alignment, ECX set for thiscall.
# Reports how far ESP is off after the call; 0 means the callee popped
# exactly its arguments.
#
# uint32_t VxCallChecked(const void* entry, uint32_t ecx, const uint32_t* args,
#                        uint32_t count, uint32_t misalign, int32_t* espError)
# misalign is ESP mod 16 at the call instruction.

    .text
    .globl _VxCallChecked
_VxCallChecked:
    pushl   %ebp
    movl    %esp, %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    movl    20(%ebp), %ecx          # count
    movl    16(%ebp), %esi          # args
    leal    0(,%ecx,4), %edx        # bytes of arguments
    movl    %esp, %eax
    subl    $64, %eax
    subl    %edx, %eax
    andl    $-16, %eax
    addl    24(%ebp), %eax          # ESP at the call
    leal    (%eax,%edx), %ebx       # ESP expected after the callee pops
    movl    %ebx, %esp
1:  testl   %ecx, %ecx
    jz      2f
    decl    %ecx
    pushl   (%esi,%ecx,4)
    jmp     1b
2:  movl    12(%ebp), %ecx
    call    *8(%ebp)
    movl    %esp, %edx
    subl    %ebx, %edx
    movl    28(%ebp), %ecx
    movl    %edx, (%ecx)
    leal    -12(%ebp), %esp
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    ret
