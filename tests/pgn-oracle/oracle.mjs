// Checks the engine's PGN reader and writer against an independent chess library.
//   node oracle.mjs ROUND_TRIP_PROGRAM FILE...
// For each file the round-trip program (index, read, write every game) must end cleanly,
// and then:
//  - every move it wrote replays legally, and its SAN is exactly the SAN the library
//    writes for that move in that position (main line and variations);
//  - its games are the file's games: the same tags in the slots it keeps, the same moves
//    and variations, NAGs and last comment after each move;
//  - reading its own output and writing it again gives the same text.
// Prints one summary line per file, or the first difference and exits 1.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

let chessops;
try {
  chessops = { ...(await import('chessops/pgn')), ...(await import('chessops/san')) };
} catch {
  console.log('chessops is not installed: run "npm ci" in tests/pgn-oracle (./build.sh test does)');
  process.exit(1);
}
const { emptyHeaders, makeSan, parsePgn, parseSan, startingPosition } = chessops;

const TAGS = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result', 'SetUp', 'FEN', 'WhiteTitle',
  'BlackTitle', 'WhiteElo', 'BlackElo', 'ECO', 'NIC', 'TimeControl', 'Termination'];
const TAG_LENGTH = 255;

const [program, ...files] = process.argv.slice(2);
if (!program || files.length === 0) {
  console.error('usage: node oracle.mjs ROUND_TRIP_PROGRAM FILE...');
  process.exit(2);
}

const fold = (text) => (text || '').replace(/\s+/g, ' ').trim();
class Difference extends Error {}
const fail = (message) => {
  throw new Difference(message);
};

function runRoundTrip(file) {
  let output;
  try {
    output = execFileSync(program, [file], { encoding: 'latin1', maxBuffer: 1 << 30, stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (error) {
    fail(`${file}: status ${error.status}\n${String(error.stdout).slice(-2000)}`);
  }
  const lines = output.split('\n');
  if (lines.at(-1) === '') lines.pop();
  const summary = /^games (\d+)$/.exec(lines.at(-1) || '');
  if (!summary) fail(`${file}: the output does not end with "games N"`);
  return { output, pgn: lines.slice(0, -1).join('\n') + '\n', count: Number(summary[1]) };
}

// The file as the engine reads it, for the library: a ';' outside braces and tag lines
// starts no comment there, so the rest of its line is read as movetext (in these files
// only a brace comment follows); and a game goes on to the next '[' that follows an empty
// line, where the library would end it at an empty line after a comment that comes
// before the moves.
function asEngineReadsIt(text) {
  let inBraces = false;
  const lines = text.split('\n').map((line) => {
    if (!inBraces && line.startsWith('[')) return line;
    let out = '';
    for (const c of line) {
      if (c === '{') inBraces = true;
      if (c === '}') inBraces = false;
      out += c === ';' && !inBraces ? ' ' : c;
    }
    return out;
  });
  return lines.join('\n').replace(/\n([ \r]*\n)+(?![ \r\n]*\[)/g, '\n');
}

// Every move of the tree in document order: [path, SAN, NAGs, last comment].
function flatten(game, where, checkSan) {
  const moves = [];
  const start = startingPosition(game.headers);
  if (start.isErr) fail(`${where}: no starting position`);
  const visit = (node, position, path) => {
    node.children.forEach((child, index) => {
      const after = position.clone();
      const move = parseSan(after, child.data.san);
      if (!move) fail(`${where}: ${child.data.san} is not a legal move after ${path || 'the start'}`);
      const san = makeSan(after, move);
      if (checkSan && san !== child.data.san) fail(`${where}: wrote ${child.data.san}, the move is ${san} (after ${path || 'the start'})`);
      after.play(move);
      const here = `${path}${index ? `(${index})` : ''} ${san}`;
      const comments = child.data.comments || [];
      moves.push([here, san, (child.data.nags || []).join(' '), fold(comments.at(-1))]);
      visit(child, after, here);
    });
  };
  visit(game.moves, start.unwrap(), '');
  return moves;
}

const scratch = mkdtempSync(join(tmpdir(), 'varnholt-pgn-oracle-'));
let failed = false;
try {
  for (const file of files) {
    const first = runRoundTrip(file);
    const written = join(scratch, 'written.pgn');
    writeFileSync(written, first.pgn, 'latin1');
    const second = runRoundTrip(written);
    if (second.output !== first.output) {
      const at = [...first.output].findIndex((c, i) => c !== second.output[i]);
      fail(`${file}: writing the written games again changes the text at byte ${at}:\n` +
        `${JSON.stringify(first.output.slice(at - 80, at + 80))}\n${JSON.stringify(second.output.slice(at - 80, at + 80))}`);
    }

    const expected = parsePgn(asEngineReadsIt(readFileSync(file, 'latin1')), emptyHeaders);
    const got = parsePgn(first.pgn, emptyHeaders);
    if (got.length !== first.count || expected.length !== got.length)
      fail(`${file}: ${expected.length} games in the file, ${first.count} written, ${got.length} read back`);
    let moves = 0, variationMoves = 0, nags = 0, comments = 0;
    for (let g = 0; g < got.length; g++) {
      const where = `${file}, game ${g + 1}`;
      for (const tag of TAGS) {
        const want = (expected[g].headers.get(tag) || '').slice(0, TAG_LENGTH);
        const have = got[g].headers.get(tag) || '';
        if (want !== have) fail(`${where}: tag ${tag}: want ${JSON.stringify(want)}, got ${JSON.stringify(have)}`);
      }
      const want = flatten(expected[g], `${where} (file)`, false);
      const have = flatten(got[g], where, true);
      for (let k = 0; k < Math.max(want.length, have.length); k++) {
        const a = want[k] || ['(none)', '', '', ''], b = have[k] || ['(none)', '', '', ''];
        ['move', 'move', 'NAGs', 'comment'].forEach((field, f) => {
          if (a[f] !== b[f]) fail(`${where}, ${field} at${a[0]}: want ${JSON.stringify(a[f])}, got ${JSON.stringify(b[f])}`);
        });
        moves++;
        if (a[0].includes('(')) variationMoves++;
        if (a[2]) nags++;
        if (a[3]) comments++;
      }
    }
    console.log(`ok ${file}: ${got.length} games, ${moves} moves (${variationMoves} in variations), ` +
      `${nags} with NAGs, ${comments} with comments`);
  }
} catch (error) {
  failed = true;
  console.log(error instanceof Difference ? error.message : error.stack);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
