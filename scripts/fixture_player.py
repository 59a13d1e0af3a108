#!/usr/bin/python3
"""Plays a game in the program's window for scripts/record-fixtures.sh.

It reads the well from the window's pixels, finds the falling piece where it
appears, picks a place for it by simulating the landing, the fall of the
blocks and the clearing of every group that joins the two walls, and sends the
turns, the moves and the drop with xdotool as a player would. It starts the
game itself with Space once it has the rules and the window, so that the first
piece cannot fall out of its sight while it gets ready (the attract display
must be showing).
The rules it plays by (the well, the pieces, the tiles, the palette) are the
program's own, read from PROGRAM --export-rules.

  fixture_player.py PROGRAM WINDOW level N       play until level N, a few
                                                 pieces more, then end the
                                                 game (Escape)
  fixture_player.py PROGRAM WINDOW bombs-stones  play until a stone piece has
                                                 landed and a bomb after it (on
                                                 a stone where it can), then
                                                 end the game

It prints what it saw to standard error and exits with status 1 when the goal
was not reached (the well filled, or the window stopped answering).
"""

import heapq
import json
import subprocess
import sys
import time

# A cell is told by two pixels of its tile: the middle, and one above it that
# is black in the bomb's cross but the block colour in every other tile.
MIDDLE, ABOVE = (3, 3), (3, 1)
# A cell being cleared, in one of the flash's or the fade's paints.
BUSY = -1


def load_rules(program):
    """The program's rules (--export-rules) as this module's globals."""
    global ROWS, COLUMNS, CELL, EMPTY, BOMB, STONE, SPAWN_COLUMN, BOMB_SHAPE, SHAPES
    global FIRST_COLOUR_COUNT, BLOCKS_PER_COLOUR, SCREEN, PIXEL_SHAPE, KNOWN
    rules = json.loads(subprocess.run([program, "--export-rules"], check=True,
                                      capture_output=True, text=True).stdout)
    ROWS, COLUMNS, CELL = rules["rows"], rules["columns"], rules["cellPixels"]
    EMPTY, BOMB, STONE = rules["empty"], rules["bomb"], rules["stone"]
    SPAWN_COLUMN, BOMB_SHAPE = rules["spawnColumn"], rules["bombShape"]
    # (row, column) offsets of each cell in the 4 x 4 frame, per type and rotation.
    SHAPES = [[sorted({tuple(cell) for cell in rotation}) for rotation in piece]
              for piece in rules["shapes"]]
    FIRST_COLOUR_COUNT, BLOCKS_PER_COLOUR = rules["firstColourCount"], rules["blocksPerColour"]
    SCREEN, PIXEL_SHAPE = rules["screen"], rules["pixelShape"]
    palette = [tuple(rgb) for rgb in rules["palette"]]
    # Every tile by its two pixels, before the paints of a cleared group: a
    # paint that is also a tile's colour reads as that tile.
    KNOWN = [(code, palette[tile[MIDDLE[1]][MIDDLE[0]]], palette[tile[ABOVE[1]][ABOVE[0]]])
             for code, tile in enumerate(rules["tiles"])]
    for first, last in (rules["flash"], rules["fade"]):
        KNOWN += [(BUSY, palette[paint], palette[paint]) for paint in range(first, last - 1, -1)]


def log(*words):
    print("fixture_player:", *words, file=sys.stderr, flush=True)


class Window:
    """The program's window: its picture as cells of the well, and keys."""

    def __init__(self, window_id):
        self.id = window_id
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window_id],
                               check=True, capture_output=True, text=True).stdout
        geometry = dict(line.split("=", 1) for line in shell.split())
        self.width, self.height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        # The screen is shown in the shape of the PC's pixels, as large as
        # fits, centred.
        across, down = SCREEN[0] * PIXEL_SHAPE[0], SCREEN[1] * PIXEL_SHAPE[1]
        picture_height = min(self.height, self.width * down // across)
        picture_width = picture_height * across // down
        self.left = (self.width - picture_width) // 2
        self.top = (self.height - picture_height) // 2
        self.x_scale = picture_width / SCREEN[0]
        self.y_scale = picture_height / SCREEN[1]

    def pixels(self):
        return subprocess.run(["import", "-window", self.id, "-depth", "8", "rgb:-"],
                              check=True, capture_output=True).stdout

    def _rgb(self, pixels, x, y):
        """The colour at the middle of screen pixel (x, y)."""
        wx = self.left + int((x + 0.5) * self.x_scale)
        wy = self.top + int((y + 0.5) * self.y_scale)
        at = 3 * (wy * self.width + wx)
        return pixels[at], pixels[at + 1], pixels[at + 2]

    def well(self):
        """The well's cells as codes, BUSY where a cell is being animated."""
        pixels = self.pixels()
        if len(pixels) != 3 * self.width * self.height:
            return None
        return [[nearest(self._rgb(pixels, CELL * c + MIDDLE[0], CELL * r + MIDDLE[1]),
                         self._rgb(pixels, CELL * c + ABOVE[0], CELL * r + ABOVE[1]))
                 for c in range(COLUMNS)] for r in range(ROWS)]

    def keys(self, names):
        if names:
            subprocess.run(["xdotool", "key", "--delay", "25", *names], check=True)


def nearest(middle, above):
    """The code of the known cell whose two pixels are nearest in colour."""
    def distance(known):
        return sum((a - b) ** 2 for a, b in zip(middle + above, known[1] + known[2]))
    return min(KNOWN, key=distance)[0]


def piece_cells(piece_type, rotation, row, column):
    return [(row + dr, column + dc) for dr, dc in SHAPES[piece_type][rotation]]


class Game:
    """The rules, as far as the player needs them to foresee a landing."""

    def __init__(self):
        self.board = [[EMPTY] * COLUMNS for _ in range(ROWS)]
        self.colour_count = FIRST_COLOUR_COUNT
        self.blocks_left = BLOCKS_PER_COLOUR * FIRST_COLOUR_COUNT

    def copy(self):
        other = Game.__new__(Game)
        other.board = [row[:] for row in self.board]
        other.colour_count, other.blocks_left = self.colour_count, self.blocks_left
        return other

    def free(self, cells):
        return all(0 <= r < ROWS and 0 <= c < COLUMNS and self.board[r][c] == EMPTY
                   for r, c in cells)

    def land(self, piece_type, rotation, row, column, code):
        """Drops the piece from (row, column); returns the groups cleared."""
        while self.free(piece_cells(piece_type, rotation, row + 1, column)):
            row += 1
        for r, c in piece_cells(piece_type, rotation, row, column):
            self.board[r][c] = code
        if code == BOMB:
            self._detonate()
        if any(self.board[0]):
            return None
        return self._settle()

    def _detonate(self):
        target = EMPTY
        for c in range(COLUMNS):
            for r in range(ROWS):
                if self.board[r][c] == BOMB:
                    self.board[r][c] = EMPTY
                    target = self.board[r + 1][c] if r + 1 < ROWS else None
        for r in range(ROWS):
            for c in range(COLUMNS):
                if self.board[r][c] == target:
                    self.board[r][c] = EMPTY

    def _settle(self):
        groups = []
        while True:
            for c in range(COLUMNS):
                stack = [self.board[r][c] for r in range(ROWS) if self.board[r][c] != EMPTY]
                column = [EMPTY] * (ROWS - len(stack)) + stack
                for r in range(ROWS):
                    self.board[r][c] = column[r]
            cleared = [g for g in self.groups() if g[1] == 0 and g[2] == COLUMNS - 1]
            if not cleared:
                return groups
            for cells, _, _ in cleared:
                groups.append(len(cells))
                for r, c in cells:
                    self.board[r][c] = EMPTY
                    self.blocks_left -= 1
                    if self.blocks_left == 0:
                        self.colour_count += 1
                        self.blocks_left = BLOCKS_PER_COLOUR * self.colour_count

    def groups(self):
        """Every group of one colour: (cells, first column, last column)."""
        seen = set()
        found = []
        for r in range(ROWS):
            for c in range(COLUMNS):
                code = self.board[r][c]
                if code in (EMPTY, STONE, BOMB) or (r, c) in seen:
                    continue
                cells, todo = [], [(r, c)]
                seen.add((r, c))
                while todo:
                    cr, cc = todo.pop()
                    cells.append((cr, cc))
                    for nr, nc in ((cr, cc - 1), (cr, cc + 1), (cr - 1, cc), (cr + 1, cc)):
                        if (0 <= nr < ROWS and 0 <= nc < COLUMNS and (nr, nc) not in seen
                                and self.board[nr][nc] == code):
                            seen.add((nr, nc))
                            todo.append((nr, nc))
                found.append((cells, min(c for _, c in cells), max(c for _, c in cells)))
        return found


def heights(board):
    return [next((ROWS - r for r in range(ROWS) if board[r][c] != EMPTY), 0)
            for c in range(COLUMNS)]


def bridge_cost(board, tops, colour):
    """How many blocks, at least, a path of one colour from wall to wall still
    lacks: the cheapest way through the colour's blocks (free) and the empty
    cells a little above each column (as many blocks as must go under them)."""
    def cost(r, c):
        if board[r][c] == colour:
            return 0
        gap = ROWS - tops[c] - r
        return gap if board[r][c] == EMPTY and gap <= 4 else None

    heap = [(cost(r, 0), r, 0) for r in range(ROWS) if cost(r, 0) is not None]
    heapq.heapify(heap)
    done = set()
    while heap:
        spent, r, c = heapq.heappop(heap)
        if (r, c) in done:
            continue
        if c == COLUMNS - 1:
            return spent
        done.add((r, c))
        for nr, nc in ((r, c + 1), (r - 1, c), (r + 1, c), (r, c - 1)):
            if 0 <= nr < ROWS and 0 <= nc < COLUMNS and (nr, nc) not in done:
                step = cost(nr, nc)
                if step is not None:
                    heapq.heappush(heap, (spent + step, nr, nc))
    return 99


def value(game, cleared):
    """How good a settled well is: cleared blocks count for it, and so do
    colours near to a path from wall to wall (the nearest most); height, bumps
    and stones count against it. The weights were tuned on simulated games."""
    if cleared is None:
        return -1e9
    tops = heights(game.board)
    costs = sorted(bridge_cost(game.board, tops, colour)
                   for colour in range(1, game.colour_count + 1))
    worth = 20.0 * sum(cleared) - 10.0 * costs[0] - 3.0 * sum(costs[1:])
    worth -= 3.0 * sum(tops) + 4.0 * max(0, max(tops) - 8) ** 2
    worth -= 3.0 * sum(abs(a - b) for a, b in zip(tops, tops[1:]))
    worth -= 30.0 * sum(row.count(STONE) for row in game.board)
    return worth


def columns_for(piece_type, rotation):
    """The frame columns at which every cell of the piece is inside the well."""
    offsets = [dc for _, dc in SHAPES[piece_type][rotation]]
    return range(-min(offsets), COLUMNS - max(offsets))


def choose(game, piece_type, rotation, row, code):
    """The best (turns, frame column) for the piece, and the well it leaves."""
    best = None
    for turns in range(1 if piece_type == BOMB_SHAPE else 4):
        turned = (rotation + turns) % 4
        # The piece may fall a row or two while the keys arrive: its way
        # across must be clear a little below where it was seen.
        if not game.free(piece_cells(piece_type, turned, row + 2, SPAWN_COLUMN)):
            continue
        for column in columns_for(piece_type, turned):
            step = 1 if column > SPAWN_COLUMN else -1
            if not all(game.free(piece_cells(piece_type, turned, row + 2, c))
                       for c in range(SPAWN_COLUMN, column + step, step)):
                continue
            after = game.copy()
            cleared = after.land(piece_type, turned, row, column, code)
            worth = value(after, cleared)
            if best is None or worth > best[0]:
                best = (worth, turns, column, after, cleared)
    return best


def find_piece(well, expected, rotation):
    """The piece in flight: (type, code, row), or None. It is what the well
    shows beyond the expected blocks, in its first place across at whatever
    row it has fallen to while the player looked; the rest must be those."""
    if well is None or any(BUSY in row for row in well):
        return None
    extra = [(r, c) for r in range(ROWS) for c in range(COLUMNS)
             if well[r][c] != EMPTY and expected[r][c] == EMPTY]
    if not extra:
        return None
    rest = [row[:] for row in well]
    for r, c in extra:
        rest[r][c] = EMPTY
    if rest != expected:
        return None
    codes = {well[r][c] for r, c in extra}
    if len(codes) != 1:
        return None
    code = codes.pop()
    types = [BOMB_SHAPE] if code == BOMB else range(BOMB_SHAPE)
    top = min(r for r, _ in extra)
    for piece_type in types:
        row = top - min(dr for dr, _ in SHAPES[piece_type][rotation])
        if sorted(extra) == piece_cells(piece_type, rotation, row, SPAWN_COLUMN):
            return piece_type, code, row
    return None


def wait_for_piece(window, game, rotation, seconds=20.0):
    end = time.monotonic() + seconds
    well = None
    while time.monotonic() < end:
        well = window.well()
        found = find_piece(well, game.board, rotation)
        if found:
            return found
        time.sleep(0.02)
    # What the player last saw against what it expected, to tell a piece
    # missed from a well read wrongly.
    for name, board in (("seen", well), ("expected", game.board)):
        for row in board or []:
            log(name, " ".join("." if code == EMPTY else "*" if code == BUSY else str(code)
                               for code in row))
    return None


def main(argv):
    if len(argv) < 4 or argv[3] not in ("level", "bombs-stones") or (
            argv[3] == "level" and len(argv) != 5):
        print(__doc__, file=sys.stderr)
        return 2
    load_rules(argv[1])
    window = Window(argv[2])
    window.keys(["space"])
    goal_level = int(argv[4]) if argv[3] == "level" else None
    game = Game()
    rotation = 0
    pieces = stones = bombs = bombs_on_stones = bombs_after_stones = chains = 0
    more_at_goal = 3
    while True:
        # The attract display takes the space only once its board has
        # settled, chains, tunes and all, which on a crowded machine can take
        # longer than a piece's wait.
        found = wait_for_piece(window, game, rotation, seconds=90.0 if pieces == 0 else 20.0)
        if found is None:
            log(f"no piece recognised after {pieces} pieces")
            return 1
        piece_type, code, row = found
        pick = choose(game, piece_type, rotation, row, code)
        if pick is None:
            log(f"no place for piece {pieces + 1}")
            return 1
        _, turns, column, after, cleared = pick
        if code == BOMB:
            tops = heights(game.board)
            below = ROWS - tops[column] if tops[column] else None
            on_stone = below is not None and game.board[below][column] == STONE
            bombs += 1
            bombs_on_stones += on_stone
            bombs_after_stones += stones > 0
            log(f"piece {pieces + 1}: bomb on {'a stone' if on_stone else 'a colour or floor'}")
        if code == STONE:
            stones += 1
            log(f"piece {pieces + 1}: stone piece")
        moves = ["6" if column > SPAWN_COLUMN else "4"] * abs(column - SPAWN_COLUMN)
        window.keys(["5"] * turns + moves + ["space"])
        rotation = (rotation + turns) % 4
        game = after
        pieces += 1
        if cleared is None:
            log(f"piece {pieces} filled the well")
            return 1
        if cleared:
            chains += len(cleared)
            log(f"piece {pieces}: cleared {cleared}, level {game.colour_count - 1},"
                f" {game.blocks_left} blocks left")
        reached = (game.colour_count - 1 >= goal_level if goal_level
                   else bombs_after_stones > 0)
        if reached:
            more_at_goal -= 1
            if more_at_goal < 0:
                break
    # The last piece settles before the game ends.
    if wait_for_piece(window, game, rotation) is None:
        log("the last piece did not settle")
        return 1
    window.keys(["Escape"])
    log(f"done: {pieces} pieces, {chains} groups cleared, level {game.colour_count - 1},"
        f" {stones} stone pieces, {bombs} bombs"
        f" ({bombs_on_stones} on stones)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
