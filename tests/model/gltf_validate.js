// node gltf_validate.js VALIDATOR FILE...: validates glTF files with the Khronos glTF validator
// (the gltf-validator module at VALIDATOR) and prints every error and warning. Exits with 1
// when a file has an error.
const fs = require('fs');
const validator = require(process.argv[2]);

async function main() {
    let failed = false;
    for (const path of process.argv.slice(3)) {
        const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(path)), {maxIssues: 0});
        for (const message of report.issues.messages) {
            if (message.severity <= 1)
                console.log(`${path}: ${message.severity === 0 ? 'error' : 'warning'} ${message.code} ${message.pointer || ''} ${message.message}`);
        }
        console.log(`${path}: ${report.issues.numErrors} errors, ${report.issues.numWarnings} warnings`);
        failed = failed || report.issues.numErrors > 0;
    }
    process.exit(failed ? 1 : 0);
}

main().catch((error) => {
    console.log(String(error));
    process.exit(2);
});
