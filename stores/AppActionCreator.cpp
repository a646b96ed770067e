/*
 * Provides the single action-creator instance, built on first use and kept until exit.
 */
#include "stores/AppActionCreator.h"

namespace VRN
{

AppActionCreator& AppActionCreator::GetInstance()
{
    static AppActionCreator s_Instance;
    return s_Instance;
}

AppActionCreator::AppActionCreator() = default;

AppActionCreator::~AppActionCreator() = default;

} // namespace VRN
