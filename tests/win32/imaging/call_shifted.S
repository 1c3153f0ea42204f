/* uint32_t CallShifted(const void* fn, const uint32_t* args, uint32_t count,
 *                      uint32_t shift)
 * Calls fn with `count` argument words and ESP modulo 16 equal to `shift` at
 * the call, as a host that keeps only 4-byte alignment may. The frame is
 * restored from EBP, so cdecl and stdcall callees both work. */
    .text
    .globl _CallShifted
_CallShifted:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    pushl %edi
    movl 16(%ebp), %ecx
    leal 32(,%ecx,4), %eax
    subl %eax, %esp
    andl $-16, %esp
    addl 20(%ebp), %esp
    movl 12(%ebp), %esi
    movl %esp, %edi
    cld
    rep movsl
    call *8(%ebp)
    leal -8(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebp
    ret

/* uint32_t StackAtCall(void): ESP as it was at the caller's call. */
    .globl _StackAtCall
_StackAtCall:
    leal 4(%esp), %eax
    ret
