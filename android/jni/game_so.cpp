// libgame.so is made of the game's static libraries, linked whole; this file only gives the
// shared library a source of its own.
