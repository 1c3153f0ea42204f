# Entries that keep or break the rules the checked call looks at.

    .text
# stdcall, two words: returns ECX (as a thiscall entry sees its object).
    .globl _ReturnsEcxPopsTwo@8
_ReturnsEcxPopsTwo@8:
    movl    %ecx, %eax
    ret     $8

# stdcall, two words, but uses EBX, ESI and EDI and restores them.
    .globl _KeepsEverything@8
_KeepsEverything@8:
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    xorl    %ebx, %ebx
    xorl    %esi, %esi
    xorl    %edi, %edi
    movl    16(%esp), %eax
    addl    20(%esp), %eax
    popl    %edi
    popl    %esi
    popl    %ebx
    ret     $8

    .globl _LosesEbxAndEdi@8
_LosesEbxAndEdi@8:
    xorl    %ebx, %ebx
    xorl    %edi, %edi
    ret     $8

    .globl _LosesEsi@8
_LosesEsi@8:
    incl    %esi
    ret     $8
