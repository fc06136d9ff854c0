/* The theme module holds nothing but its resources: no code, no imports, no
   relocations. The engine maps it by hand (it is 32-bit, the program is not),
   so there is nothing else it could use. */
SECTIONS
{
  .rsrc __image_base__ + 0x1000 : { *(.rsrc) *(.rsrc$*) }
  /DISCARD/ : { *(*) }
}
