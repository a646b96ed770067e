#include "stores/Hydrator.h"

namespace VRN
{

Hydrator::~Hydrator() = default;

} // namespace VRN
