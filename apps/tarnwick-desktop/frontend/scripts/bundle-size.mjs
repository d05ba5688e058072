// Prints the raw and Brotli (quality 11) sizes of the built files, as the desktop app embeds them.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const dist = new URL("../dist/", import.meta.url).pathname;
const files = (dir) =>
  readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });

let raw = 0;
let brotli = 0;
for (const path of files(dist).sort()) {
  const bytes = readFileSync(path);
  const packed = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  raw += bytes.length;
  brotli += packed;
  console.log(`${relative(dist, path).padEnd(32)} ${String(bytes.length).padStart(8)} ${String(packed).padStart(8)}`);
}
console.log(`${"total".padEnd(32)} ${String(raw).padStart(8)} ${String(brotli).padStart(8)}`);
