#pragma once
// A scene of any point charges as a person writes it in a TOML file: the charges, how the
// field lines are seeded, traced and coloured, and an optional start view. The reader
// checks everything; a scene it returns is valid and needs no further checks.
//
// Keys, with their defaults (a charge's at and q have none):
//
//   name = "..."                      shown in titles; default: the file's stem
//   [field]
//   power = 2.0                       the field falls off as 1 / distance^power
//   step = 0.01                       step length in metres; also the stop radius
//   integrator = "euler" | "rk4" | "adaptive"   default "euler"; "adaptive": Dormand-Prince
//                                     5(4) with step control, points every step of arc length
//   tolerance = 1e-9                  adaptive: the error allowed per step, metres
//   charge_unit = 1.0                 a charge of this size sends `lines` lines
//   max_points = 4001                 the points of one line at most
//   seeding = "flux" | "rings" | "plane" | "sphere"   default "flux"; "plane": lines evenly
//                                     by angle within the plane; "sphere": seeds evenly on a
//                                     sphere about the charges' centre, each traced both
//                                     along and against the field
//   lines = 90                        flux and plane seeding: lines from a charge of
//                                     strength 1; sphere seeding: the seeds on the sphere
//   radius = ...                      sphere seeding: the sphere's radius in metres; default
//                                     a little beyond the charges' extent
//   plane = [0, 0, 1]                 the normal of the plane through the charges' centre
//                                     (plane seeding, equipotentials)
//   equipotentials = 0                contours of the potential drawn on the plane
//   bound = 2.0                       optional: a line ends once farther from the origin
//   colour = "charges" | "strength"   default "charges"
//   accuracy = 1e-6                   the field's error bound relative to the sum of
//                                     |q| / r^power (field_tree.h) where many charges take
//                                     the tree; 0: always the direct sum
//   [[charge]]                        one table per charge, at least one
//   at = [x, y, z]                    metres
//   q = 1.0                           signed strength, not 0
//   colour = "#rrggbb"                the colour of the lines seeded at this charge;
//                                     default "#ff0000"
//   [[charge_file]]                   charges from a file, any number of tables
//   path = "molecule.pqr"             relative to the scene file's folder, within it
//   format = "pqr" | "csv"            default: by the path's extension
//   scale = 1e-10                     metres per file unit; default 1e-10 for PQR
//                                     (angstrom), 1 for CSV
//   q_scale = 1.0                     strength per file unit (PQR: elementary charges)
//   colour = "#rrggbb"                the colour of the file's charges; default "#ff0000"
//   [view]                            optional start view
//   pos, forward, up = [x, y, z]      default: the origin, +x, +z
//   renderer = "discs" | "discs-blended" | "pixels" | "pixels-nearest"
//   view_distance = 0.5               eye to monitor, metres
//   anaglyph = false
//   eye_distance = 0.003              metres, for the anaglyph
//   arrows = false                    arrowheads along the lines, pointing along the field
//   background = "black" | "white" | "transparent"   default "black"
//   labels = false                    each charge's q beside its disc ("+2", "−1")
//   title = false                     the scene's name over the picture
//   legend = false                    what the colours of the charges and lines mean
//   colour_bar                        colour by strength: the map with log10 |E|; default
//                                     true with colour = "strength" in a teaching picture
//   scale_bar = false                 a bar of a round length at the charges' depth
//
// Keys may be added in later versions; none is ever renamed.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/records.h"

enum class Integrator { Euler, Rk4, Adaptive };
enum class Seeding { Flux, Rings, Plane, Sphere };
enum class LineColouring { Charges, Strength };
enum class SceneRenderer { Discs, DiscsBlended, Pixels, PixelsNearest };
enum class Paper { Black, White, Transparent };

// The limits the reader enforces.
inline constexpr int32_t kMaxSceneCharges = 100000;
inline constexpr int32_t kMaxLinesPerUnitCharge = 10000;
inline constexpr int32_t kMaxSceneLines = 100000;  // lines of all seeding charges together
inline constexpr double kMinSceneStep = 1e-15;     // metres
// step^power is at least this: the field one step from the strongest charge (at most
// kMaxChargeStrength) stays below 1e150, whose square, summed over every charge, is finite.
inline constexpr double kMinStepToThePower = 1e-120;
inline constexpr double kMaxSceneStep = 10;          // metres
inline constexpr double kMaxScenePower = 20;         // the power lies in (0, kMaxScenePower]
inline constexpr double kMinChargeStrength = 1e-30;  // |q| lies in [min, max]
inline constexpr double kMaxChargeStrength = 1e30;
inline constexpr double kMinTolerance = 1e-15;  // metres, the adaptive tracer's error per step
inline constexpr double kMaxTolerance = 1e-3;
inline constexpr int32_t kMinLinePoints = 2;  // max_points lies in [min, max]
inline constexpr int32_t kMaxLinePoints = 100000000;
inline constexpr double kMaxSceneCoordinate = 1e6;  // metres, any coordinate of a charge
inline constexpr double kMaxEyeDistance = 1;        // metres
inline constexpr int64_t kMaxSceneFileBytes = 4 << 20;
inline constexpr int64_t kMaxChargeFileBytes = 64 << 20;
inline constexpr int32_t kMaxEquipotentials = 100;
inline constexpr double kMaxSceneAccuracy = 0.1;
inline constexpr RGBQUAD kDefaultChargeColour = kRed;

struct FieldSettings {
  double power = 2.0;
  double step = 0.01;  // metres
  Integrator integrator = Integrator::Euler;
  Seeding seeding = Seeding::Flux;
  int32_t lines = 90;  // flux seeding: lines from a charge of strength 1
  double bound = std::numeric_limits<double>::infinity();  // infinity: no bound
  LineColouring colour = LineColouring::Charges;
  Vector3 plane{0, 0, 1};        // normal of the plane through the charges' centre, not 0
  int32_t equipotentials = 0;    // contours of the potential on that plane
  double tolerance = 1e-9;       // metres: the adaptive tracer's error per step
  double chargeUnit = 1;         // a charge of this size sends `lines` lines; above 0
  int32_t maxPoints = 4001;      // points of one line at most (kTraceStepLimit + 1)
  double accuracy = 1e-6;        // the tree's bound; 0: the direct sum
  std::optional<double> radius;  // sphere seeding: metres, above 0; unset: SphereRadius
};

// The start view. Unset values are the front end's defaults (those of the tool's render).
struct StartView {
  Vector3 pos{0, 0, 0};
  Vector3 forward{1, 0, 0};
  Vector3 up{0, 0, 1};
  SceneRenderer renderer = SceneRenderer::Discs;
  std::optional<double> viewDistance;  // metres, above 0
  bool anaglyph = false;
  std::optional<double> eyeDistance;  // metres
  bool arrows = false;
  Paper background = Paper::Black;
  bool placed = false;  // pos, forward or up given: a plane scene is not framed square-on
  bool labels = false;
  bool title = false;
  bool legend = false;
  std::optional<bool> colourBar;  // unset: on with colour by strength in a teaching picture
  bool scaleBar = false;
};

struct Scene {
  std::string name;
  FieldSettings field;
  ChargeArray charges;  // file order; Colour's fourth byte is 0
  StartView view;
  // The test curve of flyview-d in place of markers and lines: the 10 000 points of
  // MakeTestCurve, which no tracer walks. No scene file asks for it.
  bool testCurve = false;
};

// A refusal: where in the file, what was wrong and what is allowed.
struct SceneError {
  std::string file;  // as given to the reader
  int64_t line = 0;  // 1-based; 0 when the whole file is meant (it cannot be read)
  int64_t column = 0;
  std::string message;

  // One line: "FILE:LINE:COLUMN: MESSAGE" (or "FILE: MESSAGE" without a place).
  std::string Describe() const;
};

using SceneResult = std::variant<Scene, SceneError>;

// Puts the text of the charge file at path into text, or says why it cannot.
using ChargeFileReader =
    std::function<std::optional<std::string>(const std::string& path, std::string& text)>;

// Parses the text of a scene file; file names it in errors and gives the default name.
// Pure: no file access, so a fuzzer can call it on any input; a [[charge_file]] is refused.
SceneResult ParseSceneText(std::string_view text, std::string_view file);
// The same with the charge files' texts from reader, each path resolved against the folder
// of file.
SceneResult ParseSceneText(std::string_view text, std::string_view file,
                           const ChargeFileReader& reader);

// Reads and parses the file at path, and the charge files it names.
SceneResult ReadSceneFile(const std::string& path);

// The charge file at path from disk: a regular file of at most kMaxChargeFileBytes.
std::optional<std::string> ReadChargeFileText(const std::string& path, std::string& text);

// The rules of the field settings and of the charges, for a front end that overrides the
// file's values (the tool's --step, --power): what is wrong and what is allowed, or nothing.
// The reader applies the same rules, with the place in the file.
// The middle of the charges (the mean of their positions), through which a plane of lines
// runs and about which the sphere of seeds lies, and the largest distance of a charge from
// it.
Vector3 ChargesCentre(const ChargeArray& charges);
double ChargesExtent(const ChargeArray& charges, const Vector3& centre);

std::optional<std::string> PowerProblem(double power);
std::optional<std::string> StepProblem(double step);
std::optional<std::string> BoundProblem(double bound);  // infinity is no bound, allowed
std::optional<std::string> ToleranceProblem(double tolerance);
std::optional<std::string> ChargeUnitProblem(double unit);
std::optional<std::string> MaxPointsProblem(int64_t points);
std::optional<std::string> AccuracyProblem(double accuracy);
// Every rule at once over a whole scene: each value, charges that lie within one step of
// each other, the number of lines of all seeding charges together.
std::optional<std::string> SceneProblem(const Scene& setup);

// The names the file uses for the enumerations, for messages and for writing commands.
std::string_view IntegratorName(Integrator integrator);
std::string_view SeedingName(Seeding seeding);
std::string_view LineColouringName(LineColouring colouring);
std::string_view SceneRendererName(SceneRenderer renderer);
std::string_view PaperName(Paper paper);
std::optional<SceneRenderer> SceneRendererNamed(std::string_view name);
