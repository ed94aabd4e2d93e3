// The web module's shared object, carried inside the program's own file so
// korvane stays one self-contained executable (loaded only by "serve").
// KORVANE_WEB_MODULE_FILE is the built module, set by the build.
asm(".section .rodata\n"
    ".balign 64\n"
    ".global korvane_web_module_image\n"
    "korvane_web_module_image:\n"
    ".incbin \"" KORVANE_WEB_MODULE_FILE "\"\n"
    ".global korvane_web_module_image_end\n"
    "korvane_web_module_image_end:\n"
    ".previous\n");
