#pragma once
// xcb's XKB protocol header, for every file that speaks XKB: the header names a member
// `explicit`, a C++ keyword, so it is read with that name changed.

#include <xcb/xcb.h>

#define explicit xcb_explicit
#include <xcb/xkb.h>
#undef explicit
