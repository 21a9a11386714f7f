// Shaders: the GLSL ES 3.00 sources of the renderer (they compile unchanged under WebGL2).
//
//     GLuint mesh = Link(kMeshVertex, kLitFragment, error);
//
// Attribute locations are fixed in the sources so vertex arrays and programs need no lookup:
//   meshes: 0 position, 1 normal, 2 uv; 4-7 model matrix columns, 8 colour, 9 extra (uv scale
//           and offset) -- one Instance per instance
//   quads (labels, UI): 0 corner (0..1); a QuadInstance at 1-4
// Figures and shadows stand several to an instance (a software rasteriser, a phone browser's
// without a GPU, pays for every instance it draws): a mesh of that many copies, each copy with
// attributes of its own.
//   figures: 0 position, 1 normal, 3 bone plus 16 times the copy; copy c's FigureRecord at
//           4 + 4c (three rows of the model matrix, then the pose and colour as integers)
//   shadows: 0 corner (0..1) and copy; copy c's ShadowRecord at 1 + c
// Their shaders are made for a number of copies (FigureVertexSource, ShadowVertexSource); uCount
// is the batch's figures, so the copies past its end in the last instance draw nothing.
#pragma once

#include <string>

namespace mobrix::render {

inline constexpr int kFigureFirstLocation = 4;
inline constexpr int kFigureLocationsPerCopy = 4;
inline constexpr int kShadowFirstLocation = 1;
// The attributes a vertex shader may have (what GLES 3 and WebGL2 promise at least).
inline constexpr int kMaxAttributes = 16;
inline constexpr int kMostFigureCopies = (kMaxAttributes - kFigureFirstLocation) / kFigureLocationsPerCopy;
inline constexpr int kMostShadowCopies = kMaxAttributes - kShadowFirstLocation;

extern const char* const kMeshVertex;
extern const char* const kLitFragment;
extern const char* const kFigureFragment;
extern const char* const kShadowFragment;
extern const char* const kLabelVertex;
extern const char* const kLabelFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

// The figure and shadow shaders for a draw of `copies` to an instance (1 to kMostFigureCopies,
// kMostShadowCopies).
std::string FigureVertexSource(int copies);
std::string ShadowVertexSource(int copies);

}  // namespace mobrix::render
