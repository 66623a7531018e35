#!/usr/bin/env python3
"""Writes the pointer pictures HAND-M.CUR and drag.ico from the pixel art below.

Both are 32x32 pictures with 32-bit colour in the classic DIB container, which every
ICO/CUR reader (Qt's included) understands. Run it again after changing the art.
"""
import struct
import pathlib

# '#' outline, '.' white fill, 'o' accent, ' ' transparent.
HAND = """
      ##
     #..#
     #..#
     #..#
     #..#
     #..###
     #..#..###
     #..#..#..##
     #..#..#..#.#
  ## #..#..#..#..#
 #..##..........#
 #...#..........#
  #..#..........#
  #.............#
   #............#
   #...........#
    #..........#
    #.........#
     #........#
     #........#
     ##########
"""
HAND_HOTSPOT = (6, 1)

DRAG = """
        #
       #o#
      #ooo#
     #ooooo#
    #ooooooo#
   ####ooo####
      #ooo#
      #ooo#    ##############
      #ooo#    #............#
      #ooo#    #.##########.#
      #ooo#    #............#
      #ooo#    #.########...#
      #ooo#    #............#
      #ooo#    #.#########..#
      #ooo#    #............#
      #ooo#    ##############
   ####ooo####
    #ooooooo#
     #ooooo#
      #ooo#
       #o#
        #
"""

COLOURS = {
    "#": (0x1F, 0x2A, 0x37, 0xFF),
    ".": (0xFF, 0xFF, 0xFF, 0xFF),
    "o": (0x2E, 0x86, 0x8C, 0xFF),
    " ": (0, 0, 0, 0),
}


def pixels(art):
    rows = art.strip("\n").split("\n")
    grid = [[COLOURS[" "]] * 32 for _ in range(32)]
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            grid[y][x] = COLOURS[ch]
    return grid


def dib(grid):
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(grid):  # bottom-up
        bits = 0
        for x, (r, g, b, a) in enumerate(row):
            colour += bytes((b, g, r, a))
            if a == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    return header + bytes(colour) + bytes(mask)


def container(grid, kind, hotspot=(0, 0)):
    body = dib(grid)
    if kind == 1:  # icon: planes, bit count
        a, b = 1, 32
    else:  # cursor: hotspot x, y
        a, b = hotspot
    head = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 0, 0, a, b, len(body), 6 + 16)
    return head + entry + body


here = pathlib.Path(__file__).resolve().parent
(here / "HAND-M.CUR").write_bytes(container(pixels(HAND), 2, HAND_HOTSPOT))
(here / "drag.ico").write_bytes(container(pixels(DRAG), 1))
