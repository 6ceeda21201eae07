#pragma once
// Coarse stand-ins for the movers' shadow map, made by clustering vertices: every vertex
// goes to the cell of a grid it lies in, each cell keeps one of its vertices, and the
// triangles are rewritten over those; the ones that fold to a line or a point, and repeats,
// go. The stand-in shares the mesh's vertices (only the index list is new), so its corners
// stay on the surface and its outline moves by less than a cell.
#include <cstdint>
#include <vector>
#include "engine/core/Math.h"

namespace eng::shadowproxy {

// Indices of the clustered triangles of one index list (winding kept), for cells of that
// size (in the mesh's own units; 0 or less: the list as it is). With groups (one a vertex),
// only vertices of the same group share a cell: a skinned mesh passes each vertex's main
// bone, so that what is merged in one pose moves together in every other.
std::vector<uint32_t> Cluster(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices, float cell,
                              const std::vector<uint32_t>* groups = nullptr);

// The surface of the triangles of an index list. Parts thinner than a cell fold away in a
// stand-in (a finger becomes a line): the stand-in's surface against the mesh's tells.
double Area(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices);

} // namespace eng::shadowproxy
