/* Cortex-M3 start-up: the vector table, then .data copied and .bss cleared
   before main. Preprocessed: the stack top and the magic word are macros. */
#define STACK_TOP 0x20010000

    .syntax unified
    .cpu cortex-m3
    .thumb

    .section .vectors, "a"
    .word STACK_TOP
    .word Reset_Handler

    .section .rodata
    .global boot_magic
boot_magic:
    .word BOOT_MAGIC

    .text
    .thumb_func
    .global Reset_Handler
Reset_Handler:
    ldr r0, =_sidata
    ldr r1, =_sdata
    ldr r2, =_edata
1:  cmp r1, r2
    bhs 2f
    ldr r3, [r0], #4
    str r3, [r1], #4
    b 1b
2:  ldr r1, =_sbss
    ldr r2, =_ebss
    movs r3, #0
3:  cmp r1, r2
    bhs 4f
    str r3, [r1], #4
    b 3b
4:  bl main
    bl exit
5:  b 5b
