#include "pages/stream/zemStreamPageFactories.h"

#include "pages/stream/zemStreamPageList.h"
#include "ui/zemPageList.h"

void zemRegisterStreamPageFactories()
{
    zemRegisterPageFactory("zemStreamPageList", &zemStreamPageList::Create);
}
