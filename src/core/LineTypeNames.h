#pragma once

namespace terravol {

// The two line types every project database starts with. Every cross-section starts from its ground line,
// and a period never reaches back past it; every other line type but the design line is a construction
// stage.
inline constexpr const char GroundLineName[] = "地面线";
inline constexpr const char DesignLineName[] = "设计线";

} // namespace terravol
