"""Checks orvex-cli --json output: every line of the file named first is one
JSON document that the schema named second accepts. Prints what fails."""
import json
import sys

import jsonschema

with open(sys.argv[2], encoding="utf-8") as f:
    schema = json.load(f)
validator = jsonschema.Draft202012Validator(schema)
with open(sys.argv[1], encoding="utf-8") as f:
    lines = f.read().splitlines()
if not lines:
    print("no JSON document")
    sys.exit(1)
bad = 0
for n, line in enumerate(lines, 1):
    try:
        doc = json.loads(line)
    except ValueError as e:
        print(f"line {n}: not JSON: {e}")
        bad += 1
        continue
    for error in validator.iter_errors(doc):
        print(f"line {n}: {error.message}")
        bad += 1
sys.exit(1 if bad else 0)
