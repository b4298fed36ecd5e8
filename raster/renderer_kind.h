#pragma once
// The variants of the point-cloud renderer (raster/renderer.h); each program's row names
// the one it draws with.

enum class RendererKind {
  DiscStereo,      // discs, per-channel switches, opaque pixels keep their fourth byte
  DiscCopyOpaque,  // discs, opaque pixels copied whole with the fourth byte
  DiscBlendAll,    // discs, every pixel blended
  PixelDepth,      // one pixel per point, nearest wins through a depth buffer
  Pixel,           // one pixel per point, later points overwrite earlier ones
};
