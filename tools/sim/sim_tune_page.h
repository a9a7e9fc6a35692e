// The report's page of tuning histories.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace zorvel::sim {

// Each history's learning curve: the scores of the mean set, of the best set and of the elite per
// generation, and the held-out comparison's verdict.
std::string LearningCurvePage(const std::vector<std::string>& paths,
                              const std::vector<nlohmann::ordered_json>& histories,
                              std::string_view chartLibrary);

}  // namespace zorvel::sim
