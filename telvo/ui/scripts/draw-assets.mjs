// Draws the page's pictures: the logo mark, the application icon and the window background.
// Usage: node scripts/draw-assets.mjs <public folder> <assets folder>
// Writes logo.png, qx.ico, favicon.ico (same bytes as qx.ico) and background_office.png into the
// public folder, which the page's build copies as they are, and a second logo.png into the
// assets folder, which the page's script imports. The drawing uses only arithmetic, so the same
// script always writes the same files; the outputs are committed because the program's build
// reads public/qx.ico for the window icon.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { encodeIco, encodePng } from './png_writer.mjs';

const MARK_GREEN = [0x00, 0xcc, 0x90];
const SQRT3 = Math.sqrt(3);

function insideHexagon(dx, dy, radius) {
  const ax = Math.abs(dx);
  return ax <= (radius * SQRT3) / 2 && ax / SQRT3 + Math.abs(dy) <= radius;
}

function distanceToSegment(px, py, ax, ay, bx, by) {
  const vx = bx - ax;
  const vy = by - ay;
  const t = Math.max(0, Math.min(1, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)));
  return Math.hypot(px - (ax + t * vx), py - (ay + t * vy));
}

// The hexagon mark on a 128-unit square: a hexagonal ring, a solid inner hexagon and a short
// diagonal tail through the ring's lower right edge.
function markCovers(x, y) {
  const dx = x - 64;
  const dy = y - 64;
  const ring = insideHexagon(dx, dy, 60) && !insideHexagon(dx, dy, 46);
  const core = insideHexagon(dx, dy, 24);
  const tail = distanceToSegment(x, y, 78, 78, 108, 108) <= 7;
  return ring || core || tail;
}

// Fraction of a pixel covered by `covers`, from a 4 x 4 grid of samples.
function coverage(px, py, scale, covers) {
  let hits = 0;
  for (let sy = 0; sy < 4; sy++) {
    for (let sx = 0; sx < 4; sx++) {
      if (covers((px + (sx + 0.5) / 4) / scale, (py + (sy + 0.5) / 4) / scale)) hits++;
    }
  }
  return hits / 16;
}

function drawLogo() {
  const size = 128;
  const rgba = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const a = coverage(x, y, 1, markCovers);
      if (a === 0) continue;
      const o = (y * size + x) * 4;
      rgba.set(MARK_GREEN, o);
      rgba[o + 3] = Math.round(a * 255);
    }
  }
  return encodePng(size, size, rgba);
}

function insideRoundedSquare(x, y, size, radius) {
  const cx = Math.min(Math.max(x, radius), size - radius);
  const cy = Math.min(Math.max(y, radius), size - radius);
  return x >= 0 && y >= 0 && x <= size && y <= size && Math.hypot(x - cx, y - cy) <= radius;
}

// The application icon: the mark in green on a dark rounded square, 256 x 256.
function drawIcon() {
  const size = 256;
  const background = [0x10, 0x18, 0x1c];
  const rgba = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const plate = coverage(x, y, 1, (u, v) => insideRoundedSquare(u, v, size, 48));
      if (plate === 0) continue;
      // The mark fills the middle 192 pixels of the plate.
      const mark = coverage(x - 32, y - 32, 1.5, markCovers);
      const o = (y * size + x) * 4;
      for (let c = 0; c < 3; c++) {
        rgba[o + c] = Math.round(background[c] + (MARK_GREEN[c] - background[c]) * mark);
      }
      rgba[o + 3] = Math.round(plate * 255);
    }
  }
  return encodeIco(size, encodePng(size, size, rgba));
}

// The window background: black, with fine grey wavy lines across the lower half.
function drawBackground() {
  const width = 1366;
  const height = 768;
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) rgba[i * 4 + 3] = 255;
  const lines = 30;
  for (let i = 0; i < lines; i++) {
    const base = height / 2 + 24 + i * 12;
    const amplitude = 14 + 8 * Math.sin(i * 0.7);
    const wavelength = 520 + 90 * Math.cos(i * 1.3);
    const phase = i * 0.35;
    // Lines grow brighter towards the bottom edge.
    const grey = 48 + Math.round((i / (lines - 1)) * 90);
    for (let x = 0; x < width; x++) {
      const k = (2 * Math.PI) / wavelength;
      const slow = (2 * Math.PI) / 1400;
      const fy = base + amplitude * Math.sin(k * x + phase) + 10 * Math.sin(slow * x + i * 0.2);
      const slope = amplitude * k * Math.cos(k * x + phase) + 10 * slow * Math.cos(slow * x + i * 0.2);
      const norm = Math.sqrt(1 + slope * slope);
      for (let y = Math.floor(fy) - 2; y <= Math.ceil(fy) + 2; y++) {
        if (y < height / 2 || y >= height) continue;
        const distance = Math.abs(y + 0.5 - fy) / norm;
        const a = Math.max(0, Math.min(1, 1.1 - distance * 1.4));
        if (a === 0) continue;
        const value = Math.round(grey * a);
        const o = (y * width + x) * 4;
        for (let c = 0; c < 3; c++) rgba[o + c] = Math.max(rgba[o + c], value);
      }
    }
  }
  return encodePng(width, height, rgba);
}

const [publicFolder, assetsFolder] = process.argv.slice(2);
if (!publicFolder || !assetsFolder) {
  console.error('usage: node scripts/draw-assets.mjs <public folder> <assets folder>');
  process.exit(2);
}
mkdirSync(publicFolder, { recursive: true });
mkdirSync(assetsFolder, { recursive: true });
const icon = drawIcon();
const logo = drawLogo();
writeFileSync(join(publicFolder, 'logo.png'), logo);
writeFileSync(join(assetsFolder, 'logo.png'), logo);
writeFileSync(join(publicFolder, 'qx.ico'), icon);
writeFileSync(join(publicFolder, 'favicon.ico'), icon);
writeFileSync(join(publicFolder, 'background_office.png'), drawBackground());
