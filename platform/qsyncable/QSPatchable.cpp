/*
 * Gives the patch interface's virtual destructor its single out-of-line definition.
 */
#include "platform/qsyncable/QSPatchable.h"

QSPatchable::~QSPatchable() = default;
