#pragma once
// The words scene files and the tool's options use for the scene's choices, one table each,
// so that the file and the command line accept exactly the same names.

#include <iterator>
#include <string_view>
#include <utility>

#include "scene/charge_file.h"
#include "scene/scene_file.h"

inline constexpr std::pair<std::string_view, Integrator> kIntegrators[] = {
    {"euler", Integrator::Euler}, {"rk4", Integrator::Rk4}, {"adaptive", Integrator::Adaptive}};
inline constexpr std::pair<std::string_view, Seeding> kSeedings[] = {{"flux", Seeding::Flux},
                                                                     {"rings", Seeding::Rings},
                                                                     {"plane", Seeding::Plane},
                                                                     {"sphere", Seeding::Sphere}};
inline constexpr std::pair<std::string_view, ChargeFormat> kChargeFormats[] = {
    {"pqr", ChargeFormat::Pqr}, {"csv", ChargeFormat::Csv}};
inline constexpr std::pair<std::string_view, Paper> kPapers[] = {
    {"black", Paper::Black}, {"white", Paper::White}, {"transparent", Paper::Transparent}};
inline constexpr std::pair<std::string_view, LineColouring> kColourings[] = {
    {"charges", LineColouring::Charges}, {"strength", LineColouring::Strength}};
inline constexpr std::pair<std::string_view, SceneRenderer> kRenderers[] = {
    {"discs", SceneRenderer::Discs},
    {"discs-blended", SceneRenderer::DiscsBlended},
    {"pixels", SceneRenderer::Pixels},
    {"pixels-nearest", SceneRenderer::PixelsNearest}};
// The renderers as menus and the page's panel show them, in the order of kRenderers.
inline constexpr std::string_view kRendererTitles[] = {"Discs", "Discs blended", "Pixels",
                                                       "Pixels nearest"};
inline constexpr int kRendererCount = int(std::size(kRenderers));
static_assert(std::size(kRendererTitles) == std::size(kRenderers));
