#pragma once

#include <QVariantList>
#include <QVariantMap>

// The patch interface of a list model: the four operations through which a list is brought to a
// new state row by row instead of being reset.
class QSPatchable
{
public:
    virtual ~QSPatchable();

    virtual void insert(int index, const QVariantList& value) = 0;
    virtual void move(int from, int to, int count) = 0;
    virtual void remove(int i, int count) = 0;
    virtual void set(int index, const QVariantMap& data) = 0;
};
