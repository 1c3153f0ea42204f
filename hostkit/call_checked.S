# Calls an entry the way a host built by another compiler may: arguments
# pushed right to left at a chosen stack alignment, ECX set for thiscall,
# and the callee-saved registers loaded with known values. Reports how far
# ESP is off after the call (0: the callee popped exactly its arguments) and
# which of EBX, ESI and EDI came back changed. EBP is this frame's anchor: a
# callee that loses it cannot be reported, only crash.
#
# uint32_t VxCallChecked(const void* entry, uint32_t ecx, const uint32_t* args,
#                        uint32_t count, uint32_t misalign, VxCallReport* report)
# misalign is ESP mod 32 (0 to 28) at the call instruction; report is
# { int32_t espError; uint32_t clobbered; } with bit 0 EBX, 1 ESI, 2 EDI.

    .set    EBX_MARK, 0xB0B1B2B3
    .set    ESI_MARK, 0x50515253
    .set    EDI_MARK, 0xD0D1D2D3

    .text
    .globl _VxCallChecked
_VxCallChecked:
    pushl   %ebp
    movl    %esp, %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    subl    $4, %esp                # -16(%ebp): ESP expected after the callee pops
    movl    20(%ebp), %ecx          # count
    movl    16(%ebp), %esi          # args
    leal    0(,%ecx,4), %edx        # bytes of arguments
    movl    %esp, %eax
    subl    $64, %eax
    subl    %edx, %eax
    andl    $-32, %eax
    addl    24(%ebp), %eax          # ESP at the call
    addl    %edx, %eax
    movl    %eax, -16(%ebp)
    movl    %eax, %esp
1:  testl   %ecx, %ecx
    jz      2f
    decl    %ecx
    pushl   (%esi,%ecx,4)
    jmp     1b
2:  movl    $EBX_MARK, %ebx
    movl    $ESI_MARK, %esi
    movl    $EDI_MARK, %edi
    movl    12(%ebp), %ecx
    call    *8(%ebp)
    movl    %esp, %edx
    subl    -16(%ebp), %edx
    xorl    %ecx, %ecx
    cmpl    $EBX_MARK, %ebx
    je      3f
    orl     $1, %ecx
3:  cmpl    $ESI_MARK, %esi
    je      4f
    orl     $2, %ecx
4:  cmpl    $EDI_MARK, %edi
    je      5f
    orl     $4, %ecx
5:  movl    28(%ebp), %ebx
    movl    %edx, (%ebx)
    movl    %ecx, 4(%ebx)
    leal    -12(%ebp), %esp
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    ret

# uint32_t VxStackAtCall(void): ESP as it was at the caller's call instruction.
    .globl _VxStackAtCall
_VxStackAtCall:
    leal    4(%esp), %eax
    ret
