// Validates profile documents against the profile schema with ajv (JSON
// Schema draft 4), independently of the library: prints "valid" or
// "invalid" for each document, in order.
//
//   node check.js SCHEMA DOCUMENT...
"use strict";
const fs = require("fs");
const path = require("path");
const Ajv = require(path.join(__dirname, "node_modules", "ajv-draft-04"));

const [schemaPath, ...documents] = process.argv.slice(2);
const ajv = new Ajv({ strict: false });
const validate = ajv.compile(JSON.parse(fs.readFileSync(schemaPath, "utf8")));
for (const document of documents) {
  let verdict = "invalid";
  try {
    verdict = validate(JSON.parse(fs.readFileSync(document, "utf8"))) ? "valid" : "invalid";
  } catch (error) {
    // Not JSON: no document to validate.
  }
  console.log(verdict);
}
