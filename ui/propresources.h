// The templates of the Project Properties sheet's seven pages, the Edit File Type dialog, the four
// steps of the New Project Wizard and the category Add menu, added to the program's table.
#pragma once

class CResourceTable;

void AddPropertyResources(CResourceTable& table);
