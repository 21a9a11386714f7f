// Shaders: the GLSL ES 3.00 sources of the renderer (they compile unchanged under WebGL2).
//
//     GLuint mesh = Link(kMeshVertex, kLitFragment, error);
//
// Attribute locations are fixed in the sources so vertex arrays and programs need no lookup:
//   meshes and figures: 0 position, 1 normal, 2 uv, 3 bone; 4-7 model matrix columns, 8 colour,
//                       9 extra (uv scale/offset, or the pose) -- one Instance per instance
//   quads (shadows, labels, UI): 0 corner (0..1); shadows take an Instance at 4-9, labels and UI
//                       a QuadInstance at 1-4
// The three Instance shaders open with one shared prelude (Shaders.cpp) that declares 4-9.
#pragma once

namespace mobrix::render {

extern const char* const kMeshVertex;
extern const char* const kFigureVertex;
extern const char* const kLitFragment;
extern const char* const kFigureFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kLabelVertex;
extern const char* const kLabelFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

}  // namespace mobrix::render
