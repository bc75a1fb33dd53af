# Query building.
